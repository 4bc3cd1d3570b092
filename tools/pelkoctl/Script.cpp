/*
 * Splits a script into commands in one pass over its characters, then hands out the words of one
 * command as typed arguments. The parser gathers characters into a word, words into a command and
 * commands into the output list, closing a level when it meets a blank, a semicolon or the end.
 * Numbers are not looked at until an accessor asks for one, so a malformed number shows only when
 * its command runs.
 */
#include "tools/pelkoctl/Script.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace pelkoctl {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

// After an unterminated quote, out still holds the commands completed before it, so the result
// must be looked at first.
bool parseScript(const std::string& script, std::vector<Command>& out, std::string& error)
{
    out.clear();
    std::vector<Token> words;
    Token current;
    bool inWord = false;
    bool inQuotes = false;

    auto endWord = [&] {
        // A run of blanks adds no empty words, because inWord is already false after the first.
        if (inWord)
            words.push_back(current);
        current = Token();
        inWord = false;
    };
    auto endCommand = [&] {
        endWord();
        if (!words.empty()) {
            Command command;
            command.name = words.front().text;
            command.args.assign(words.begin() + 1, words.end());
            out.push_back(std::move(command));
        }
        words.clear();
    };

    for (size_t pos = 0; pos < script.size(); ++pos) {
        const char c = script[pos];
        if (inQuotes) {
            if (c == '\\' && pos + 1 < script.size()) {
                current.text += script[++pos];
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current.text += c;
            }
        } else if (c == '"') {
            inQuotes = true;
            // Set at the quote itself, so "" gives an empty argument rather than none, and a"b c"d
            // gives the one word ab cd.
            inWord = true;
            current.quoted = true;
        } else if (c == ';') {
            endCommand();
        } else if (isBlank(c)) {
            endWord();
        } else {
            current.text += c;
            inWord = true;
        }
    }
    if (inQuotes) {
        error = "unterminated quote in script";
        return false;
    }
    endCommand();
    return true;
}

Args::Args(std::string command, std::vector<Token> tokens)
    : m_command(std::move(command)), m_tokens(std::move(tokens))
{
}

const Token& Args::at(size_t n) const
{
    if (n >= m_tokens.size())
        throw ArgumentError{m_command + ": missing argument " + std::to_string(n + 1)};
    return m_tokens[n];
}

const char* Args::str(size_t n) const
{
    const Token& token = at(n);
    if (!token.quoted && token.text == "null")
        return nullptr;
    return token.text.c_str();
}

int64_t Args::integer(size_t n, int64_t min, int64_t max) const
{
    const Token& token = at(n);
    const std::string& text = token.text;
    // strtoll sets errno on overflow but does not clear it on success. The end check refuses
    // trailing characters: 12x fails, while 010 gives 8.
    errno = 0;
    char* end = nullptr;
    // Base 0 takes decimal, 0x hexadecimal and leading-0 octal, as C does.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || errno == ERANGE || value < min || value > max)
        throw ArgumentError{m_command + ": argument " + std::to_string(n + 1) +
                            " is not an integer in range: " + text};
    return value;
}

int Args::i(size_t n) const
{
    return static_cast<int>(integer(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

long Args::l(size_t n) const
{
    return static_cast<long>(integer(n, std::numeric_limits<long>::min(), std::numeric_limits<long>::max()));
}

int64_t Args::i64(size_t n) const
{
    return integer(n, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

int Args::iOr(size_t n, int fallback) const
{
    return n < m_tokens.size() ? i(n) : fallback;
}

} // namespace pelkoctl
