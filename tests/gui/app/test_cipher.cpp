// The remembered password's cipher, against the published Blowfish vector and the library's own
// users store, which keeps its passwords in the same form.
#include "gui/app/AppDirectory.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/PasswordCipher.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(Cipher, BlowfishPublishedVector)
{
    const unsigned char key[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char block[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char out[8] = {};
    BlowfishCipher engine(key, 8, 0);
    engine.encrypt(block, out, 8, BlowfishCipher::ECB);
    // Eight bytes make 16 digits and a terminator.
    char hex[17] = {};
    ASSERT_TRUE(hexEncode(out, hex, 8));
    EXPECT_STREQ(hex, "4EF997456198DD78");

    unsigned char back[8] = {};
    engine.decrypt(out, back, 8, BlowfishCipher::ECB);
    EXPECT_EQ(std::memcmp(back, block, 8), 0);
}

TEST(Cipher, LengthsAndRoundTrips)
{
    // A password is enciphered with at least one byte more, in whole blocks of 8 bytes, each byte
    // giving two digits. Seven characters fit one block, 16 digits; eight need a second, 32; 119
    // take 15 blocks, 240 digits.
    const struct
    {
        std::string plain;
        size_t digits;
    } cases[] = {
        {"", 16},
        {"1234567", 16},
        {"12345678", 32},
        {"admin", 16},
        {std::string(63, 'x'), 128},
        {std::string(119, 'p'), 240},
    };
    for (const auto& c : cases) {
        char out[kPasswordBufferSize] = {};
        ASSERT_TRUE(encryptPassword(c.plain.c_str(), out)) << c.plain.size();
        const std::string text(out);
        EXPECT_EQ(text.size(), c.digits) << c.plain.size();
        // The digits must be upper case, since decryptPassword refuses lower-case ones.
        EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos) << text;

        char plain[kPasswordBufferSize] = {};
        ASSERT_TRUE(decryptPassword(out, plain)) << text;
        EXPECT_EQ(std::string(plain), c.plain);
    }
}

TEST(Cipher, RefusesWhatDoesNotFit)
{
    // 120 bytes would need 256 digits and a terminator in a 256-byte buffer.
    char out[kPasswordBufferSize] = {};
    EXPECT_FALSE(encryptPassword(std::string(120, 'p').c_str(), out));
    EXPECT_EQ(out[0], '\0');
    EXPECT_FALSE(encryptPassword(std::string(500, 'p').c_str(), out));

    char good[kPasswordBufferSize] = {};
    ASSERT_TRUE(encryptPassword("secret", good));
    // "secret" gives one block, 16 digits, from which refused texts are cut: 15 digits leave half
    // a byte over, 8 digits are four bytes, half a block.
    const std::string valid(good);

    const std::string lower = QString::fromStdString(valid).toLower().toStdString();
    const struct
    {
        std::string text;
        const char* why;
    } refused[] = {
        {lower, "lower-case digits"},
        {valid.substr(0, 15), "odd length"},
        {valid.substr(0, 8), "not whole blocks"},
        {valid + "0G", "a character that is no digit"},
        {std::string(300, 'A'), "longer than the buffers hold"},
        {std::string(2000, 'A'), "far longer than the buffers hold"},
    };
    for (const auto& r : refused) {
        char plain[kPasswordBufferSize];
        // The fill has no terminator, so after a refusal the buffer must not be read as a string;
        // the check looks at its first byte alone.
        std::memset(plain, '#', sizeof plain);
        EXPECT_FALSE(decryptPassword(r.text.c_str(), plain)) << r.why;
        EXPECT_EQ(plain[0], '#') << r.why << ": the output stays untouched";
    }

    // An empty text counts as an empty password and succeeds, although encrypting "" gives 16
    // digits and not an empty text.
    char empty[kPasswordBufferSize];
    std::memset(empty, '#', sizeof empty);
    EXPECT_TRUE(decryptPassword("", empty));
    EXPECT_STREQ(empty, "");

    // A small output buffer is honoured as well.
    char tiny[4] = {};
    // Even the empty password needs 17 bytes, and "secret" needs 7 to come back, so four are too
    // few both ways.
    EXPECT_FALSE(encryptPassword("", tiny, int(sizeof tiny)));
    EXPECT_FALSE(decryptPassword(valid.c_str(), tiny, int(sizeof tiny)));
}

// The text the library stored is compared with one made here, which works only because the cipher
// adds nothing random: the same password gives the same text each time.
TEST(Cipher, MatchesTheLibraryUsersStore)
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    ASSERT_GE(logic->addUser(QStringLiteral("kim"), QStringLiteral("s3cret-kim"), 3), 1);

    QString stored;
    {
        // The connection has its own name, so the default connection is left alone. It and the
        // query live in this inner block because Qt wants both gone before removeDatabase takes
        // the name away.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(appDirectory() + QStringLiteral("/data/users/users.db"));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT Password FROM Users WHERE Name='kim'")));
        ASSERT_TRUE(query.next());
        stored = query.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));

    // The program's text for the same password is the library's text, and each reads the other's.
    EXPECT_EQ(stored, encryptPasswordText(QStringLiteral("s3cret-kim")));
    QString plain;
    ASSERT_TRUE(decryptPasswordText(stored, &plain));
    EXPECT_EQ(plain, QStringLiteral("s3cret-kim"));
    EXPECT_TRUE(isCipherText(stored));
    EXPECT_FALSE(isCipherText(QStringLiteral("s3cret-kim")));

    // The library takes the password the program deciphered: the login succeeds.
    EXPECT_EQ(logic->userLogin(QStringLiteral("kim"), plain, 0, nullptr), 1);
    CGlobalLogic::releaseInstance();
}

} // namespace
