#pragma once
// What the alarm pages' tests share: the world's devices, and a device record set to what a test
// needs by saving it through the page (the device keeps every byte it is given) and showing the
// page again, so the page reads it as it would read the device's own.
#include "gui/remoteconfig/CConfigPageBase.h"
#include "tests/support/ConfigPageHarness.h"
#include "tests/support/PageTest.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <functional>
#include <vector>

namespace alarmpages {

constexpr int kWait = 10000;
constexpr int kHybridInWorld = 21; // "Hybrid DVR": 4 analog, 4 digital, 4 alarm inputs, 4 outputs
constexpr int kGateInWorld = 2;    // "Gate Camera 1080p": device type 2, one channel, one output

inline long hybrid()
{
    return pagetest::device("Hybrid");
}
inline long gate()
{
    return pagetest::device("Gate");
}

// Shows the window's page of a panel function (or the current tab of it), loaded; null on the
// deadline.
CConfigPageBase* showLoaded(confighost::ConfigPageHarness& host, int code);
// The page, shown again through its panel function and loaded; null on the deadline.
CConfigPageBase* reshowLoaded(confighost::ConfigPageHarness& host, int code, CConfigPageBase* page);

// Edits the page's loaded record, hands it to the device and shows the page again through its
// panel function; the record the page then holds (empty on failure).
QByteArray storeRecord(confighost::ConfigPageHarness& host, int code, CConfigPageBase* page,
                       const std::function<void(char*)>& edit);

// Waits for the next save result of the window; the result, or 0 on the deadline.
int waitSaved(const std::function<void()>& save);

// Offsets where two records differ.
QList<int> differences(const QByteArray& a, const std::vector<uint8_t>& b);

} // namespace alarmpages
