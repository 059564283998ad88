#pragma once

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <string_view>

// The libxml2 functions the app calls, each spelt without its "xml" prefix.
// clang-format off
#define BRELLISK_XML_FUNCTIONS(X)                                                                               \
    X(ReadMemory) X(FreeDoc) X(DocGetRootElement) X(NodeGetContent) X(StrEqual) X(CreateMemoryParserCtxt)      \
    X(FreeParserCtxt) X(CtxtUseOptions) X(ParseDocument) X(StopParser) X(FindCharEncodingHandler)              \
    X(SwitchToEncoding) X(BufferCreate) X(BufferFree) X(BufferContent) X(BufferLength) X(NewTextWriterMemory)  \
    X(FreeTextWriter) X(TextWriterStartElement) X(TextWriterEndElement) X(TextWriterWriteElement)              \
    X(TextWriterWriteRaw)
// clang-format on

// libxml2, loaded by the first reply read or request written as XML. Linked into the app, it was mapped and
// relocated at every start with the libraries it brings (ICU's common library and its data, liblzma), though
// a start reads no XML. Once loaded it stays loaded.
class XmlLibrary {
public:
    // The loaded library, or nullptr when it cannot be loaded; the first call that finds it missing logs why.
    // Safe from any thread.
    static const XmlLibrary* load();

    struct DocFree {
        const XmlLibrary* xml { nullptr };
        void operator()(xmlDoc* doc) const { xml->FreeDoc(doc); }
    };
    using Doc = std::unique_ptr<xmlDoc, DocFree>;

    // The document xmlReadMemory reads from the text, or nullptr; nullptr too for a document that declares a
    // document type.
    Doc read(std::string_view text, const char* encoding, int options) const;

#define BRELLISK_XML_MEMBER(name) decltype(&::xml##name) name { nullptr };
    BRELLISK_XML_FUNCTIONS(BRELLISK_XML_MEMBER)
#undef BRELLISK_XML_MEMBER
    // Frees what libxml2 hands over (xmlNodeGetContent's text). The library keeps it in a variable, which the
    // app never changes (xmlMemSetup).
    xmlFreeFunc Free { nullptr };
};
