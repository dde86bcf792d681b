// Build step: makes the sample J1939 parameter database that the program's parameter picker
// reads, from its SQL script.
//   kelvara_make_j1939_database <script.sql> <Data.jxr>
#include "protocols/decoders/TSQLiteDatabase.h"

#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <script> <database file>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot be read\n";
        return 1;
    }
    const std::string script{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        kelvara::TSQLiteDatabase::CreateFromScript(kelvara::Utf8ToWide(argv[2]), script);
    } catch (const std::exception &error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
    return 0;
}
