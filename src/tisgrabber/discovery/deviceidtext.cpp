// SPDX-License-Identifier: LGPL-2.1-or-later
// DeviceIdText: device ids as the names the library lists and opens, ASCII for ids that are not UTF-8.
#include "deviceidtext.h"

#include <glib.h>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isUtf8(const std::string& strText)
{
    return g_utf8_validate(strText.data(), static_cast<gssize>(strText.size()), nullptr) == TRUE;
}

bool keptAsIs(unsigned char c)
{
    return c >= 0x20 && c <= 0x7e && c != '\\';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}

std::string listedName(const std::string& strId)
{
    if (isUtf8(strId))
        return strId;
    std::string strName;
    for (const char c : strId) {
        const auto byte = static_cast<unsigned char>(c);
        if (keptAsIs(byte)) {
            strName += c;
        } else {
            strName += "\\x";
            strName += kHexDigits[byte >> 4];
            strName += kHexDigits[byte & 0x0f];
        }
    }
    return strName;
}

std::optional<std::string> escapedId(const std::string& strName)
{
    std::string strId;
    for (size_t i = 0; i < strName.size(); ++i) {
        if (strName[i] != '\\') {
            strId += strName[i];
            continue;
        }
        if (i + 3 >= strName.size())
            return std::nullopt;
        const int nHigh = hexValue(strName[i + 2]);
        const int nLow = hexValue(strName[i + 3]);
        if (strName[i + 1] != 'x' || nHigh < 0 || nLow < 0)
            return std::nullopt;
        strId += static_cast<char>(nHigh * 16 + nLow);
        i += 3;
    }
    // Only the one form that listing gives: any other spelling is a name of its own.
    if (isUtf8(strId) || listedName(strId) != strName)
        return std::nullopt;
    return strId;
}
