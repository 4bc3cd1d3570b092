// Stand-in crash reporter. The crashing program starts it with seven arguments: its own full
// path, its name, the number 20, its version text, its build number, its release date
// (yyyyMMdd) and the exception text. The stand-in writes them, one a line (the exception text's
// own line breaks shown as "\n"), to pindrel-args.txt in the folder it was started from, and ends.
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string self = argv[0];
    const size_t slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : self.substr(0, slash);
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
