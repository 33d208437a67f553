// The Lightroom external-editor preset: a Lua table in a .lrtemplate file.
#include <cstdio>

#include "installer.h"

namespace installer {

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

// Fixed for good: the photo manager knows a preset by its id.
const char* LightroomPresetId(const std::wstring& product) {
  struct Id {
    const wchar_t* product;
    const char* id;
  };
  static const Id kIds[] = {
      {L"Huelave", "D4517FB9-F788-48B3-8E1B-FAA7CDDD1251"},  {L"Keenforge", "140EB398-C35C-480D-A833-44D2D1FA6141"},
      {L"Lumacraft", "3D3AA943-8D90-4F85-9963-13E73241630A"}, {L"Noirvane", "B23EE9DC-80B4-4B41-B231-6BE58D7454D7"},
      {L"Tonarch", "75137979-BDF2-4181-B60D-77772E505E8F"},   {L"Tintvane", "D253EF5A-645C-4978-B154-D3A625A75D0A"},
  };
  for (const Id& i : kIds)
    if (product == i.product) return i.id;
  return "No-ID-Generated-567363465FA-45453433";
}

// Quotes, backslashes and control characters are escaped, so that no name or
// path can end the string or add to the table; other characters stay UTF-8.
std::string LuaStringLiteral(const std::wstring& text) {
  std::string out = "\"";
  for (unsigned char c : Utf8(text)) {
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default:
      if (c < 0x20 || c == 0x7F) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\%03u", unsigned(c));
        out += esc;
      } else {
        out += char(c);
      }
    }
  }
  return out + "\"";
}

std::string LightroomPresetText(const std::wstring& product, const std::wstring& title, const std::wstring& path) {
  const std::string lines[] = {
      "s = {",
      "\tid = \"" + std::string(LightroomPresetId(product)) + "\",",
      "\tinternalName = " + LuaStringLiteral(title) + ",",
      "\ttitle = " + LuaStringLiteral(title) + ",",
      "\ttype = \"ExternalEditor\",",
      "\tvalue = {",
      "\t\texternalEditingFormat = \"TIFF_None_16_ProPhotoRGB\",",
      "\t\texternalEditingFormat_dpi = 240,",
      "\t\texternalEditorFullPath = " + LuaStringLiteral(path) + ",",
      "\t},",
      "\tversion = 0,",
      "}",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace installer
