#pragma once

#include <map>
#include <string>
#include <string_view>

// Reads a flat XML reply: each child element of the root gives its name and its whole text (character
// data sections included); a later child of the same name replaces an earlier one. The root itself gives
// nothing, however its children are laid out. A reply with a document type gives nothing; no DTD or network
// is touched.
class XMLHelper {
public:
    void startParse(std::string_view bytes);
    const std::map<std::string, std::string>& getDict() const { return m_dict; }

private:
    std::map<std::string, std::string> m_dict;
};
