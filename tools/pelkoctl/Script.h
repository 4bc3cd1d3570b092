#pragma once
// Script parsing for pelkoctl: a script is a list of commands separated by ';', each a command
// word followed by arguments separated by blanks. Double quotes group a text that holds blanks or
// ';' (a backslash escapes the next character inside quotes); an unquoted `null` stands for a null
// text pointer.
#include <cstdint>
#include <string>
#include <vector>

namespace pelkoctl {

struct Token
{
    std::string text;
    bool quoted = false;
};

struct Command
{
    std::string name;
    std::vector<Token> args;
};

// Splits a script into commands; empty commands are skipped. Returns false and sets error for an
// unterminated quote.
bool parseScript(const std::string& script, std::vector<Command>& out, std::string& error);

// Arguments of one command with typed accessors. A missing or malformed argument throws
// ArgumentError, which the driver reports as a usage error.
struct ArgumentError
{
    std::string message;
};

class Args
{
public:
    Args(std::string command, std::vector<Token> tokens);

    size_t count() const { return m_tokens.size(); }
    // The text of argument n; nullptr for an unquoted `null`.
    const char* str(size_t n) const;
    int i(size_t n) const;
    long l(size_t n) const;
    int64_t i64(size_t n) const;
    // Argument n as int when present, else the fallback.
    int iOr(size_t n, int fallback) const;

private:
    const Token& at(size_t n) const;
    int64_t integer(size_t n, int64_t min, int64_t max) const;

    std::string m_command;
    std::vector<Token> m_tokens;
};

} // namespace pelkoctl
