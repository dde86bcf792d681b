// Build step: turns the text catalogue into the text resource file that the program reads
// its texts from.
//   kelvara_make_resource_file <catalogue.txt> <JXResources.JXR>
#include "chunkfiles/ResourceFiles.h"
#include "common/TextCatalogue.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <catalogue> <resource file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    const std::string catalogue{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
    try {
        kelvara::WriteResourceFile(kelvara::ReadTextCatalogue(catalogue),
                                   kelvara::Utf8ToWide(argv[2]));
    } catch (const std::exception &error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
