// exportgen: turns a module's export table into its linker version script
// and its ordinal table.
//
//   exportgen TABLE NODE VERSION_SCRIPT ORDINALS_SOURCE [EXTRA_SYMBOLS]
//
// A table row is "ordinal export-name c-name kind" (kind: code or data);
// '#' starts a comment.  Ordinals and names must be unique.  The ordinal
// table lets the system layer resolve the module's exports by ordinal and
// by export name; EXTRA_SYMBOLS lists further names exported without an
// ordinal (the compiler's runtime support).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    unsigned ordinal;
    std::string exportName, cName, kind;
};

[[noreturn]] void fail(const std::string &msg)
{
    std::cerr << "exportgen: " << msg << "\n";
    std::exit(1);
}

std::vector<Row> readTable(const char *pszPath)
{
    std::ifstream in(pszPath);
    if (!in)
        fail(std::string("cannot read ") + pszPath);
    std::vector<Row> rows;
    std::set<unsigned> ordinals;
    std::set<std::string> names, cNames;
    std::string line;
    for (unsigned lineNo = 1; std::getline(in, line); lineNo++) {
        if (auto pos = line.find('#'); pos != std::string::npos)
            line.erase(pos);
        std::istringstream fields(line);
        Row row;
        if (!(fields >> row.ordinal))
            continue;
        std::string extra;
        if (!(fields >> row.exportName >> row.cName >> row.kind) || (fields >> extra))
            fail(std::string(pszPath) + ":" + std::to_string(lineNo) + ": expected 'ordinal export-name c-name kind'");
        if (row.kind != "code" && row.kind != "data")
            fail(std::string(pszPath) + ":" + std::to_string(lineNo) + ": kind must be code or data");
        if (row.ordinal == 0 || row.ordinal > 65535 || !ordinals.insert(row.ordinal).second)
            fail(std::string(pszPath) + ":" + std::to_string(lineNo) + ": bad or repeated ordinal");
        if (!names.insert(row.exportName).second)
            fail(std::string(pszPath) + ":" + std::to_string(lineNo) + ": repeated export name " + row.exportName);
        cNames.insert(row.cName);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 5 && argc != 6)
        fail("usage: exportgen TABLE NODE VERSION_SCRIPT ORDINALS_SOURCE [EXTRA_SYMBOLS]");
    std::vector<Row> rows = readTable(argv[1]);
    std::set<std::string> global;
    for (const Row &row : rows)
        global.insert(row.cName);
    global.insert("__os2_exports");
    if (argc == 6) {
        std::ifstream in(argv[5]);
        if (!in)
            fail(std::string("cannot read ") + argv[5]);
        std::string line;
        while (std::getline(in, line)) {
            if (auto pos = line.find('#'); pos != std::string::npos)
                line.erase(pos);
            std::istringstream fields(line);
            std::string name;
            while (fields >> name)
                global.insert(name);
        }
    }

    std::ofstream vs(argv[3]);
    vs << "/* Generated from " << argv[1] << ". */\n" << argv[2] << " {\n  global:\n";
    for (const std::string &name : global)
        vs << "    " << name << ";\n";
    vs << "  local:\n    *;\n};\n";

    std::ofstream src(argv[4]);
    src << "// Generated from " << argv[1] << ": the module's ordinal table.\n"
        << "struct OS2EXPORT { unsigned short usOrdinal; unsigned char fData; const char *pszExport; const char *pszSymbol; };\n"
        << "extern \"C\" __attribute__((visibility(\"default\"))) const OS2EXPORT __os2_exports[] = {\n";
    for (const Row &row : rows)
        src << "    {" << row.ordinal << ", " << (row.kind == "data" ? 1 : 0) << ", \"" << row.exportName << "\", \""
            << row.cName << "\"},\n";
    src << "    {0, 0, nullptr, nullptr},\n};\n";
    return vs && src ? 0 : 1;
}
