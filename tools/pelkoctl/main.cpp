// pelkoctl: a test driver for the PelkoClient library. It loads the library as the program does,
// prints every library event as one line, and runs a ';'-separated script of export calls:
//
//   pelkoctl [--appdir DIR] [--world FILE] "init; vendorcap; waitev 1 3 5000; uninit"
//
// Output lines: "RET <command> <result>" per export command, "WAIT ok|timeout" per waitev, and
// "EV kind code device p1 p2 p3 d1 d2" per event. Not installed; not part of the product.
#include "tools/pelkoctl/Commands.h"
#include "tools/pelkoctl/Output.h"
#include "tools/pelkoctl/Script.h"

#include "PelkoClient.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace pelkoctl;

constexpr int kUsageError = 2;
constexpr int kDefaultWaitMs = 5000;

void printHelp(FILE* to)
{
    std::fprintf(to, "usage: pelkoctl [--appdir DIR] [--world FILE] \"<command>; <command>; ...\"\n"
                     "  --appdir DIR   application directory of the library (sets PELKO_APP_DIR)\n"
                     "  --world FILE   device world of the stand-ins (sets PELKO_WORLD)\n"
                     "Texts with blanks or ';' go in double quotes; an unquoted null is a null text.\n"
                     "Driver commands:\n"
                     "  sleep <ms>\n"
                     "  waitev <kind> <code> [timeoutMs] [param3]   wait for an event not yet waited for\n"
                     "                 (with that nParam3, when given)\n"
                     "Export commands:\n");
    for (const CommandDef& command : exportCommands())
        std::fprintf(to, "  %s %s\n", command.name, command.usage);
}

const CommandDef* findCommand(const std::string& name)
{
    for (const CommandDef& command : exportCommands()) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

// Runs one command; false with a message on stderr when the command or its arguments are wrong.
bool runCommand(const Command& command)
{
    const Args args(command.name, command.args);
    if (command.name == "sleep") {
        std::this_thread::sleep_for(std::chrono::milliseconds(args.i(0)));
        return true;
    }
    if (command.name == "waitev") {
        const std::optional<int> param3 = args.count() > 3 ? std::optional<int>(args.i(3)) : std::nullopt;
        const bool arrived =
            Output::instance().waitEvent(args.i(0), args.i(1), args.iOr(2, kDefaultWaitMs), param3);
        Output::instance().line(arrived ? "WAIT ok" : "WAIT timeout");
        return true;
    }
    const CommandDef* definition = findCommand(command.name);
    if (definition == nullptr) {
        std::fprintf(stderr, "pelkoctl: unknown command: %s\n", command.name.c_str());
        return false;
    }
    const long long result = definition->run(args);
    Output::instance().line("RET " + command.name + ' ' + std::to_string(result));
    return true;
}

int runScript(const std::string& script)
{
    std::vector<Command> commands;
    std::string error;
    if (!parseScript(script, commands, error)) {
        std::fprintf(stderr, "pelkoctl: %s\n", error.c_str());
        return kUsageError;
    }
    int status = 0;
    for (const Command& command : commands) {
        try {
            if (!runCommand(command)) {
                status = kUsageError;
                break;
            }
        } catch (const ArgumentError& e) {
            std::fprintf(stderr, "pelkoctl: %s\n", e.message.c_str());
            status = kUsageError;
            break;
        }
    }
    // Leave the library as a program would: stopped, with no event after the last line.
    if (libraryInitialised())
        Pelko_Client_UnInit();
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::string script;
    for (int n = 1; n < argc; ++n) {
        const char* arg = argv[n];
        if ((std::strcmp(arg, "--appdir") == 0 || std::strcmp(arg, "--world") == 0) && n + 1 < argc) {
            // The library reads these once, on first use, so they are set before any call.
            setenv(std::strcmp(arg, "--appdir") == 0 ? "PELKO_APP_DIR" : "PELKO_WORLD", argv[++n], 1);
        } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            printHelp(stdout);
            return 0;
        } else if (arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "pelkoctl: unknown option: %s\n", arg);
            printHelp(stderr);
            return kUsageError;
        } else {
            if (!script.empty())
                script += ';';
            script += arg;
        }
    }
    if (script.empty()) {
        printHelp(stderr);
        return kUsageError;
    }
    return runScript(script);
}
