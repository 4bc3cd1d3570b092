#pragma once
// The user value a module hands to a vendor's connector with a callback: the module and that
// connector's vendor. Each connector numbers its login handles on its own, so a handle that
// comes back through the callback names a device only with the vendor beside it.
#include "core/connectors/SocketInterFace.h"

#include <array>
#include <cstddef>

template <typename Module> struct VendorRoute
{
    Module* module = nullptr;
    int vendor = 0;
};

template <typename Module> class VendorRoutes
{
public:
    explicit VendorRoutes(Module* module)
    {
        for (size_t vendor = 0; vendor < m_routes.size(); ++vendor)
            m_routes[vendor] = VendorRoute<Module>{module, int(vendor)};
    }
    VendorRoutes(const VendorRoutes&) = delete;
    VendorRoutes& operator=(const VendorRoutes&) = delete;

    // The user value for the connector of a vendor from 0 to 3.
    void* user(int vendor) { return &m_routes.at(size_t(vendor)); }
    // The route behind a user value, when it is one of these; the value itself is never read, so
    // a value of a module that has gone may be asked about.
    const VendorRoute<Module>* find(const void* user) const
    {
        for (const VendorRoute<Module>& route : m_routes) {
            if (&route == user)
                return &route;
        }
        return nullptr;
    }

private:
    std::array<VendorRoute<Module>, pelko::kConnectorVendors> m_routes;
};
