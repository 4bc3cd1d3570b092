// Stand-in updater. The program starts it detached with four arguments: the download address,
// the folder for the download, the program's name and the program's directory. The stand-in
// writes them, one a line, to lofter-args.txt in the program's directory (the fourth argument)
// and ends. It downloads nothing and starts nothing: whatever the address names is never fetched.
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(
            stderr, "usage: Lofter <download address> <updates folder> <program name> <program directory>\n");
        return 2;
    }
    const std::string path = std::string(argv[4]) + "/lofter-args.txt";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::perror(path.c_str());
        return 1;
    }
    for (int i = 1; i < argc; ++i)
        std::fprintf(out, "%s\n", argv[i]);
    std::fclose(out);
    return 0;
}
