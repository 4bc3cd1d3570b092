// SDK results to API codes: every row of the four tables and the edges around them.
#include "PelkoClient.h"
#include "core/connectors/SocketInterFace.h"

#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The messages of the library while it lives, as "category: text".
class Messages
{
public:
    // qInstallMessageHandler returns the handler it replaces, which is kept for the destructor to
    // put back. The list is static, so it is cleared here, or the lines of an earlier object would
    // show up in this one.
    Messages() : m_previous(qInstallMessageHandler(&Messages::take)) { taken().clear(); }
    ~Messages() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return taken(); }

private:
    // The handler is a plain function pointer with no user argument, so take() cannot reach an
    // object and the list has to be static. It has no lock: the code under test should log from
    // the test's own thread.
    static QStringList& taken()
    {
        static QStringList lines;
        return lines;
    }
    static void take(QtMsgType, const QMessageLogContext& context, const QString& text)
    {
        // The message type is dropped, so these tests check category and text but not severity.
        taken() << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
    }
    QtMessageHandler m_previous;
};

// One line of a table: an SDK code, the kind that selects the table (0 Brenix, 1 ONVIF, 2
// Hikvision, 3 Dahua) and the API code that should come out.
struct Row
{
    int code;
    int kind;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a failing row is printed as raw bytes.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "kind " << r.kind << " code " << r.code;
}

// Dahua errors carry the top bit: dahua(1) is 0x80000001, which is -2147483647 as an int. The OR
// is done unsigned because the constant does not fit a signed int.
int dahua(int n)
{
    return int(0x80000000u | uint32_t(n));
}

class SdkErrorTable : public ::testing::TestWithParam<Row>
{
};

TEST_P(SdkErrorTable, MapsToTheApiCode)
{
    const Row r = GetParam();
    // Two outlets are watched. While this handler is installed Qt's messages go to the list, so
    // the captured stderr shows only text written there directly.
    Messages messages;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mapSdkError(r.code, r.kind), r.expected);
    // Only an unknown negative Brenix code tells of itself.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(messages.lines().isEmpty()) << messages.lines().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Brenix, SdkErrorTable,
                         ::testing::Values(Row{0, 0, 1}, Row{5, 0, 1}, Row{1, 0, 1}, Row{-10000, 0, -25},
                                           Row{-10001, 0, -11}, Row{-10002, 0, -1}, Row{-10005, 0, -4},
                                           Row{-10007, 0, -2}, Row{-11000, 0, -25}, Row{-11001, 0, -25},
                                           Row{-11200, 0, -10}, Row{-11202, 0, -10}, Row{-11201, 0, -21},
                                           Row{-11300, 0, -15}, Row{-11301, 0, -7}, Row{-11314, 0, -7},
                                           Row{-11315, 0, -7}, Row{-11302, 0, -8}, Row{-11303, 0, -27},
                                           Row{-11304, 0, -28}, Row{-11307, 0, -3}, Row{-11400, 0, -100},
                                           Row{-11401, 0, -100}, Row{-11404, 0, -40}, Row{-11405, 0, -41},
                                           Row{-11613, 0, -4}, Row{-11700, 0, -42}));

// Code 0 gives 0 here, while the Brenix and Dahua tables turn it into 1.
INSTANTIATE_TEST_SUITE_P(Hikvision, SdkErrorTable,
                         ::testing::Values(Row{1, 2, -7}, Row{2, 2, -15}, Row{3, 2, -11}, Row{7, 2, -5},
                                           Row{14, 2, -4}, Row{17, 2, -1}, Row{47, 2, -8}, Row{0, 2, 0},
                                           Row{4, 2, 0}, Row{-1, 2, 0}, Row{48, 2, 0}));

// The top bit decides: a plain 100 gives 0 but dahua(100) gives -7, and a plain 0 gives 1 but
// dahua(0) gives 0.
INSTANTIATE_TEST_SUITE_P(
    Dahua, SdkErrorTable,
    ::testing::Values(Row{0, 3, 1}, Row{dahua(1), 3, 1}, Row{dahua(3), 3, -25}, Row{dahua(79), 3, -25},
                      Row{dahua(4), 3, -1}, Row{dahua(7), 3, -1}, Row{dahua(5), 3, -10},
                      Row{dahua(8), 3, -11}, Row{dahua(29), 3, -11}, Row{dahua(25), 3, -15},
                      Row{dahua(148), 3, -15}, Row{dahua(379), 3, -15}, Row{dahua(100), 3, -7},
                      Row{dahua(150), 3, -7}, Row{dahua(151), 3, -7}, Row{dahua(101), 3, -8},
                      Row{dahua(147), 3, -8}, Row{dahua(104), 3, -27}, Row{dahua(105), 3, -28},
                      Row{dahua(107), 3, -3}, Row{dahua(108), 3, -3}, Row{dahua(2), 3, 0}, Row{1, 3, 0},
                      Row{100, 3, 0}, Row{dahua(0), 3, 0}));

// A device's refusal of the login has its cause; any other answer has none.
INSTANTIATE_TEST_SUITE_P(Onvif, SdkErrorTable,
                         ::testing::Values(Row{401, 1, -7}, Row{403, 1, -27}, Row{400, 1, 0}, Row{402, 1, 0},
                                           Row{404, 1, 0}, Row{500, 1, 0}, Row{-3, 1, 0}, Row{-1, 1, 0},
                                           Row{-7, 1, 0}));

// A kind without a table gives 0, and codes do not leak between tables: -11301 is -7 for kind 0
// but 0 for kinds 1 and -1.
INSTANTIATE_TEST_SUITE_P(OtherKinds, SdkErrorTable,
                         ::testing::Values(Row{1, 1, 0}, Row{0, 1, 0}, Row{-11301, 1, 0}, Row{0, 4, 0},
                                           Row{-11301, -1, 0}, Row{1, 7, 0}));

TEST(SdkError, AnUnknownBrenixCodeIsToldUnderTheConnectorCategoryAndGivesZero)
{
    // The codes lie in a gap between known ones (-10003), next to a known one (-11308), near zero
    // (-1) and far below the table (-20000).
    for (int code : {-10003, -1, -11308, -20000}) {
        Messages messages;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(mapSdkError(code, 0), 0) << code;
        // Nothing bypasses the category: the line is the message handler's to write.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << code;
        // The whole list is compared, so a missing line fails and so does a second one.
        EXPECT_EQ(messages.lines(),
                  QStringList{QStringLiteral("pelko.connector: sdk untreased error = %1").arg(code)});
    }
}

// Whatever an SDK answers, the code that comes out is one the public header names, so the program
// can tell every result apart.
TEST(SdkError, EveryMappedCodeIsNamedInThePublicHeader)
{
    const std::set<int> named = {
        PELKO_CLIENT_SUCCESS,
        PELKO_CLIENT_ERROR_UNKNOWN,
        PELKO_CLIENT_ERROR_INVALID_PARAM,
        PELKO_CLIENT_ERROR_DEVICE_NOTEXIST,
        PELKO_CLIENT_ERROR_OFFLINE,
        PELKO_CLIENT_ERROR_TIMEOUT,
        PELKO_CLIENT_ERROR_CONNECT_SERVER,
        PELKO_CLIENT_ERROR_INVALID_PASSWORD,
        PELKO_CLIENT_ERROR_USER_NOTEXIST,
        PELKO_CLIENT_ERROR_CONFIG_FAILED,
        PELKO_CLIENT_ERROR_NOT_INITIALISED,
        PELKO_CLIENT_ERROR_NO_POWER,
        PELKO_CLIENT_ERROR_CONFIG_NOTEXIST,
        PELKO_CLIENT_ERROR_NOT_SUPPORTED,
        PELKO_CLIENT_ERROR_USER_LOCKED,
        PELKO_CLIENT_ERROR_IN_BLACKLIST,
        PELKO_CLIENT_ERROR_VERIFY_FAILED,
        PELKO_CLIENT_ERROR_VERIFY_LOCKED,
        PELKO_CLIENT_ERROR_DEVICE_BUSY,
        PELKO_CLIENT_ERROR_NEED_REBOOT,
    };
    std::set<int> produced;
    {
        Messages quiet; // unknown Brenix codes tell of themselves
        // The range reaches below the lowest Brenix row, -11700, and a little above zero to take
        // in the success codes.
        for (int code = -12000; code <= 10; ++code)
            produced.insert(mapSdkError(code, 0));
    }
    // For n = -1 the mask gives 0x7fffffff, which dahua() turns into -1 with the top bit set. From
    // 0 on the mask changes nothing. The upper end passes the highest codes in the rows: 403 for
    // ONVIF and 379 for Dahua.
    for (int n = -1; n <= 1000; ++n) {
        produced.insert(mapSdkError(n, 1));
        produced.insert(mapSdkError(n, 2));
        produced.insert(mapSdkError(dahua(n & 0x7fffffff), 3));
    }
    for (int code : produced)
        EXPECT_TRUE(named.count(code)) << "code " << code << " has no name in PelkoClient.h";
}

} // namespace
