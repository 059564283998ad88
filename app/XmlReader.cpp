#include "app/XmlReader.h"

#include "app/XmlLibrary.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/TextBounds.h"

#include <libxml/parserInternals.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// No entity substitution, no DTD loading, no network; whitespace-only text nodes are dropped, so a
// pretty-printed reply reads the same as a compact one.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// Nothing when there is no text, when it nests past the bound (no reply does; it reads as not XML) or libxml2
// cannot be loaded.
XmlLibrary::Doc parse(const std::optional<std::string>& text)
{
    if (!text || !foundation::TextBounds::xmlWithinNesting(*text))
        return nullptr;
    const auto* xml = !text->empty() ? XmlLibrary::load() : nullptr;
    if (!xml)
        return nullptr;
    return xml->read(*text, "UTF-8", kParseOptions);
}

bool hasName(const xmlNode* node, const std::string& name)
{
    return node->type == XML_ELEMENT_NODE && !node->ns && name == reinterpret_cast<const char*>(node->name);
}

void appendText(const xmlNode* node, std::string& out)
{
    for (auto* child = node->children; child; child = child->next) {
        switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content)
                out += reinterpret_cast<const char*>(child->content);
            break;
        case XML_ELEMENT_NODE:
            appendText(child, out);
            break;
        default:
            // Entity references stay unexpanded: a reply cannot make us substitute its own entities.
            break;
        }
    }
}

std::string textOf(const xmlNode* node)
{
    // The common case, one text child, needs no concatenation.
    auto* only = node->children;
    if (only && !only->next && only->type == XML_TEXT_NODE)
        return only->content ? reinterpret_cast<const char*>(only->content) : "";
    std::string text;
    appendText(node, text);
    return text;
}

Record recordOf(const xmlNode* element)
{
    Record record;
    for (auto* child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        // emplace keeps the first value of a name, as the first matching child wins.
        std::string name = reinterpret_cast<const char*>(child->name);
        if (record.find(name) == record.end())
            record.emplace(std::move(name), textOf(child));
    }
    return record;
}

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (true) {
        auto slash = path.find('/', start);
        names.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return names;
}

// Does the chain of ancestors above `element` carry the names before the last one, nearest first?
bool ancestorsMatch(const xmlNode* element, const std::vector<std::string>& names)
{
    const xmlNode* node = element;
    for (size_t i = names.size() - 1; i > 0; --i) {
        node = node->parent;
        if (!node || !hasName(node, names[i - 1]))
            return false;
    }
    return true;
}

void collect(const xmlNode* node, const std::vector<std::string>& names, RecordList& out)
{
    for (auto* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        if (hasName(child, names.back()) && ancestorsMatch(child, names))
            out.push_back(recordOf(child));
        collect(child, names, out);
    }
}
}

// Nothing when the text is not an XML document the app reads.
std::optional<RecordList> readTree(const std::optional<std::string>& text, const std::vector<std::string>& names)
{
    auto doc = parse(text);
    if (!doc) {
        if (text && !text->empty())
            foundation::Log::warning("reply of " + std::to_string(text->size()) + " bytes is not XML");
        return std::nullopt;
    }
    RecordList records;
    collect(reinterpret_cast<xmlNode*>(doc.get()), names, records);
    return records;
}

// The same reading without building the document: records are made as the parser goes. A large list
// reply then costs little more than its parse, and no document of tens of thousands of nodes is freed
// under the records just made, which left the heap slow for the next reply. It reads only replies whose
// record children hold plain text; anything else (an element, comment, processing instruction, CDATA or
// entity inside a record child, a document type, xml:space) is left to readTree, so that both always give
// the same records. For plain text it drops exactly the blank runs that the tree parse drops.
class StreamReader {
public:
    StreamReader(const XmlLibrary& xml, const std::vector<std::string>& names, xmlParserCtxt& ctxt)
        : m_xml(xml)
        , m_names(names)
        , m_ctxt(ctxt)
    {
    }

    // Nothing when the reply needs the tree; `notXml` set when it is not XML. `expected` is how many records
    // the text can hold at most, so that a long list is not moved from one block to the next as it grows;
    // a text full of tags that make no record reserves no more than a long list would.
    std::optional<RecordList> read(size_t expected, bool& notXml)
    {
        m_records.reserve(std::min<size_t>(expected, 1 << 16));
        m_xml.ParseDocument(&m_ctxt);
        notXml = false;
        if (m_fallback)
            return std::nullopt;
        if (!m_ctxt.wellFormed) {
            notXml = true;
            return RecordList {};
        }
        return std::move(m_records);
    }

    static void install(xmlParserCtxt& ctxt, StreamReader& reader)
    {
        xmlSAXHandler sax {};
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = startElement;
        sax.endElementNs = endElement;
        sax.characters = characters;
        sax.ignorableWhitespace = blanks;
        sax.cdataBlock = markup;
        sax.comment = comment;
        sax.processingInstruction = instruction;
        sax.reference = reference;
        sax.internalSubset = documentType;
        *ctxt.sax = sax;
        ctxt.userData = &reader;
    }

    static void keepBlanksHandler(xmlParserCtxt& ctxt) { ctxt.sax->ignorableWhitespace = blanks; }

private:
    struct Open {
        const xmlChar* name;
        bool plain;
        // The record this element is, or -1.
        long record;
    };

    static StreamReader& of(void* context) { return *static_cast<StreamReader*>(context); }

    void fallBack()
    {
        if (m_fallback)
            return;
        m_fallback = true;
        m_xml.StopParser(&m_ctxt);
    }

    bool inChildText() const { return m_child && m_open.size() == m_childDepth; }

    bool matches(const xmlChar* name, bool plain) const
    {
        if (!plain || std::strcmp(reinterpret_cast<const char*>(name), m_names.back().c_str()) != 0)
            return false;
        size_t depth = m_open.size();
        for (size_t i = m_names.size() - 1; i > 0; --i) {
            if (depth == 0)
                return false;
            auto& ancestor = m_open[--depth];
            if (!ancestor.plain
                || std::strcmp(reinterpret_cast<const char*>(ancestor.name), m_names[i - 1].c_str()) != 0)
                return false;
        }
        return true;
    }

    static void startElement(void* context, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int,
        const xmlChar**, int attributeCount, int, const xmlChar** attributes)
    {
        auto& reader = of(context);
        if (reader.m_fallback)
            return;
        if (reader.m_child) {
            reader.fallBack();
            return;
        }
        for (int i = 0; i < attributeCount; ++i) {
            auto* prefix = attributes[i * 5 + 1];
            if (prefix && reader.m_xml.StrEqual(prefix, BAD_CAST "xml")
                && reader.m_xml.StrEqual(attributes[i * 5], BAD_CAST "space")) {
                reader.fallBack();
                return;
            }
        }
        bool plain = uri == nullptr;
        long record = -1;
        if (reader.matches(localname, plain)) {
            record = static_cast<long>(reader.m_records.size());
            reader.m_records.emplace_back();
        }
        if (!reader.m_open.empty() && reader.m_open.back().record >= 0) {
            reader.m_child = true;
            // The text goes straight into the record's value; a name the record has already keeps its first
            // value, and this child's text is then skipped.
            auto& record = reader.m_records[static_cast<size_t>(reader.m_open.back().record)];
            auto [field, added] = record.try_emplace(reinterpret_cast<const char*>(localname));
            reader.m_childText = added ? &field->second : nullptr;
            reader.m_childHasText = false;
            reader.m_childDepth = reader.m_open.size() + 1;
        }
        reader.m_open.push_back({ localname, plain, record });
    }

    static void endElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        auto& reader = of(context);
        if (reader.m_fallback || reader.m_open.empty())
            return;
        if (reader.inChildText()) {
            reader.m_childText = nullptr;
            reader.m_child = false;
        }
        reader.m_open.pop_back();
    }

    static void characters(void* context, const xmlChar* text, int length)
    {
        auto& reader = of(context);
        if (reader.m_fallback || !reader.inChildText() || length <= 0)
            return;
        if (!reader.m_childHasText && reader.isDroppedBlankRun(text, length))
            return;
        if (reader.m_childText)
            reader.m_childText->append(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
        reader.m_childHasText = true;
    }

    static void blanks(void* context, const xmlChar* text, int length) { characters(context, text, length); }

    // The tree parse, told to drop blanks, drops a run of blanks that would be the element's first node
    // when markup other than the element's end tag follows it (or a carriage return does), unless
    // xml:space keeps it. A run made by a character reference is never dropped.
    bool isDroppedBlankRun(const xmlChar* text, int length) const
    {
        for (int i = 0; i < length; ++i) {
            if (!IS_BLANK_CH(text[i]))
                return false;
        }
        if (!m_ctxt.space || *m_ctxt.space == 1 || *m_ctxt.space == -2)
            return false;
        auto* input = m_ctxt.input;
        if (!input || !input->cur)
            return false;
        auto* next = input->cur;
        if (next > input->base && next[-1] == ';')
            return false;
        if (next[0] == 0xD)
            return true;
        return next[0] == '<' && next[1] != '/';
    }

    static void markup(void* context, const xmlChar*, int)
    {
        auto& reader = of(context);
        if (reader.m_child)
            reader.fallBack();
    }
    static void comment(void* context, const xmlChar*) { markup(context, nullptr, 0); }
    static void instruction(void* context, const xmlChar*, const xmlChar*) { markup(context, nullptr, 0); }
    static void reference(void* context, const xmlChar*) { markup(context, nullptr, 0); }
    static void documentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) { of(context).fallBack(); }

    const XmlLibrary& m_xml;
    const std::vector<std::string>& m_names;
    xmlParserCtxt& m_ctxt;
    RecordList m_records;
    std::vector<Open> m_open;
    bool m_fallback { false };
    // The record child being read, when one is open.
    bool m_child { false };
    size_t m_childDepth { 0 };
    // The value the child's text goes to: a node of its record, which stays put while the list grows.
    std::string* m_childText { nullptr };
    bool m_childHasText { false };
};

// How often a start tag of `name` appears in the text: no more records than that can come out of it.
size_t startTagCount(std::string_view text, std::string_view name)
{
    size_t count = 0;
    for (auto at = text.find(name); at != std::string_view::npos; at = text.find(name, at + name.size())) {
        auto end = at + name.size();
        if (at > 0 && text[at - 1] == '<' && end < text.size()
            && (text[end] == '>' || text[end] == '/' || IS_BLANK_CH(text[end])))
            ++count;
    }
    return count;
}

// Nothing when the reply needs the tree; `notXml` set (and no records) when it is not XML.
std::optional<RecordList> readStream(const std::string& text, const std::vector<std::string>& names, bool& notXml)
{
    notXml = false;
    const auto* xml = XmlLibrary::load();
    // A text past the nesting bound is left to readTree, which reads it as not XML.
    if (!xml || text.size() > static_cast<size_t>(std::numeric_limits<int>::max())
        || !foundation::TextBounds::xmlWithinNesting(text))
        return std::nullopt;
    std::unique_ptr<xmlParserCtxt, decltype(xml->FreeParserCtxt)> ctxt {
        xml->CreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())), xml->FreeParserCtxt
    };
    if (!ctxt || !ctxt->sax)
        return std::nullopt;
    StreamReader reader(*xml, names, *ctxt);
    StreamReader::install(*ctxt, reader);
    xml->CtxtUseOptions(ctxt.get(), kParseOptions);
    // The options give blank runs the tree's handler. A handler other than characters keeps the parser on
    // the tree parse's road (it moves past a run before handing it over, where the rule looks); without a
    // tree it hands every run to characters, and the reader applies the rule itself.
    StreamReader::keepBlanksHandler(*ctxt);
    if (auto* utf8 = xml->FindCharEncodingHandler("UTF-8"))
        xml->SwitchToEncoding(ctxt.get(), utf8);
    auto records = reader.read(startTagCount(text, names.back()), notXml);
    if (notXml)
        foundation::Log::warning("reply of " + std::to_string(text.size()) + " bytes is not XML");
    if (ctxt->myDoc) {
        xml->FreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    return records;
}

namespace XmlReader {

std::optional<RecordList> readArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode)
{
    auto names = splitPath(parentNode);
    for (auto& name : names) {
        if (name.empty())
            return RecordList {};
    }
    if (text && !text->empty()) {
        bool notXml = false;
        auto records = readStream(*text, names, notXml);
        if (notXml)
            return std::nullopt;
        if (records)
            return records;
    }
    return readTree(text, names);
}

RecordList getArrayFromXML(const std::optional<std::string>& text, const std::string& parentNode)
{
    return readArrayFromXML(text, parentNode).value_or(RecordList {});
}

RecordList getArrayFromXMLTree(const std::optional<std::string>& text, const std::string& parentNode)
{
    auto names = splitPath(parentNode);
    for (auto& name : names) {
        if (name.empty())
            return {};
    }
    return readTree(text, names).value_or(RecordList {});
}

std::optional<std::string> getStringFromXML(const std::optional<std::string>& text)
{
    // Replies can carry passwords and codes, so only their size goes to the log.
    foundation::Log::debug("string reply of " + std::to_string(text ? text->size() : 0) + " bytes");
    auto doc = parse(text);
    // A document was read, so the library is loaded.
    auto* root = doc ? XmlLibrary::load()->DocGetRootElement(doc.get()) : nullptr;
    if (!root) {
        foundation::Log::warning("string reply is not XML; read as no text");
        return std::nullopt;
    }
    std::string result;
    appendText(root, result);
    return result;
}

}
