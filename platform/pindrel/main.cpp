// Stand-in crash reporter. The crashing program starts it with seven arguments: its own full
// path, its name, the number 20, its version text, its build number, its release date
// (yyyyMMdd) and the exception text. The stand-in writes them, one a line (the exception text's
// own line breaks shown as "\n"), to pindrel-args.txt in the folder it was started from, and
// how it was started as to signals (the SigBlk and SigIgn lines of its /proc status) to
// pindrel-signals.txt there, and ends.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void writeSignalState(const std::string& path)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    std::FILE* out = std::fopen(path.c_str(), "w");
    char line[256];
    while (status && out && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "SigBlk:", 7) == 0 || std::strncmp(line, "SigIgn:", 7) == 0)
            std::fputs(line, out);
    }
    if (status)
        std::fclose(status);
    if (out)
        std::fclose(out);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    writeSignalState(dir + "/pindrel-signals.txt");
    const std::string path = dir + "/pindrel-args.txt";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::perror(path.c_str());
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        for (const char* c = argv[i]; *c; ++c) {
            if (*c == '\n')
                std::fputs("\\n", out);
            else
                std::fputc(*c, out);
        }
        std::fputc('\n', out);
    }
    std::fclose(out);
    return argc == 8 ? 0 : 2;
}
