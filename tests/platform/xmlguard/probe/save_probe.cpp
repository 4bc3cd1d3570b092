// A program that saves one small document through the XML guard and does nothing else, so that a
// test can run it under strace and fail the save's system calls one at a time:
// "xmlguard_save_probe <path> <value>" writes <r a="value"/> to path and prints "kept" (exit 0) or
// "not kept <errno>" (exit 1).
#include "platform/xmlguard/XmlGuard.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <path> <value>\n", argv[0]);
        return 2;
    }
    TiXmlDocument document;
    auto* root = new TiXmlElement("r");
    root->SetAttribute("a", argv[2]);
    document.LinkEndChild(root);
    int error = 0;
    if (pelko::xmlguard::save(document, argv[1], pelko::xmlguard::Access::Umask, &error)) {
        std::printf("kept\n");
        return 0;
    }
    std::printf("not kept %d\n", error);
    return 1;
}
