// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads callgrind's dump format: names given once as "fn=(id) name" and later as "fn=(id)", cost
// lines "<position> <cost>" under the current function, and after each "calls=" line one line
// that holds the inclusive cost of that call: the callee's, part of the caller's inclusive cost
// but not of its own.
#include "callgrinddump.h"

#include <fstream>
#include <map>
#include <sstream>

namespace {

bool startsWith(const std::string& strLine, const char* szPrefix)
{
    return strLine.compare(0, std::char_traits<char>::length(szPrefix), szPrefix) == 0;
}

bool isCostLine(const std::string& strLine)
{
    if (strLine.empty())
        return false;
    const char c = strLine.front();
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '*';
}

uint64_t lastNumber(const std::string& strLine)
{
    std::istringstream fields(strLine);
    std::string strField;
    std::string strLast;
    while (fields >> strField)
        strLast = strField;
    return strLast.empty() ? 0 : std::stoull(strLast);
}

// "(12) name" or "(12)": the name, from this line or from the table of names seen so far.
std::string nameOf(const std::string& strSpec, std::map<std::string, std::string>& names)
{
    if (strSpec.empty() || strSpec.front() != '(')
        return strSpec;
    const size_t nClose = strSpec.find(')');
    if (nClose == std::string::npos)
        return strSpec;
    const std::string strId = strSpec.substr(0, nClose + 1);
    if (nClose + 2 <= strSpec.size())
        names[strId] = strSpec.substr(nClose + 2);
    return names[strId];
}

bool isCopy(const std::string& strFunction)
{
    return strFunction.find("memcpy") != std::string::npos || strFunction.find("memmove") != std::string::npos;
}

bool isCallback(const std::string& strFunction)
{
    return strFunction.find(kStreamCallbackName) != std::string::npos;
}

}

InstructionCounts readCallgrindDump(std::istream& dump)
{
    InstructionCounts counts;
    std::map<std::string, std::string> names;
    bool bInCopy = false;
    bool bInCallback = false;
    bool bCallCostNext = false;
    std::string strLine;
    while (std::getline(dump, strLine)) {
        if (bCallCostNext) {
            bCallCostNext = false;
            if (bInCallback)
                counts.nCallback += lastNumber(strLine);
        } else if (startsWith(strLine, "totals:")) {
            counts.nAll = lastNumber(strLine);
            counts.bValid = true;
        } else if (startsWith(strLine, "fn=")) {
            const std::string strFunction = nameOf(strLine.substr(3), names);
            bInCopy = isCopy(strFunction);
            bInCallback = isCallback(strFunction);
        } else if (startsWith(strLine, "cfn=")) {
            nameOf(strLine.substr(4), names);
        } else if (startsWith(strLine, "calls=")) {
            bCallCostNext = true;
        } else if (isCostLine(strLine)) {
            const uint64_t nCost = lastNumber(strLine);
            counts.nCopies += bInCopy ? nCost : 0;
            counts.nCallback += bInCallback ? nCost : 0;
        }
    }
    return counts;
}

InstructionCounts readCallgrindDump(const std::string& strPath)
{
    std::ifstream dump(strPath);
    return dump ? readCallgrindDump(dump) : InstructionCounts {};
}
