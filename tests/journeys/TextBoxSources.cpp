/*
 * Finds which sources under the given folders make text boxes, either directly or through the
 * types and functions they use. Each .cpp and .h file is blanked of comments and literals, split
 * into tokens and walked by a Reader with a brace stack. The Reader records class bases, aliases,
 * the functions each file defines, and the constructions and calls it mentions, each with its
 * owning type and function. sourcesMakingTextBoxes takes the classes derived from TextField,
 * TextView or SearchBar as boxes, then repeats a pass that marks makers, making functions and
 * holder types until nothing new is added. The platform/ui sources contribute only their class
 * bases.
 */
#include "tests/journeys/TextBoxSources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <utility>

namespace journeytest {
// Its own namespace: the suite's sources are compiled together.
namespace textboxsources {
    namespace {
        namespace fs = std::filesystem;

        // The cast keeps bytes above 127 from reaching isalnum as negative values, which the C
        // library does not accept.
        bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

        // The source with its comments and its string and character literals blanked, each character where it was.
        std::string codeOf(const std::string& text)
        {
            // Blanking turns characters into spaces but keeps newlines, so every offset in the
            // result is the same offset in text.
            std::string code = text;
            const size_t n = text.size();
            auto blank = [&](size_t from, size_t to) {
                for (size_t k = from; k < to && k < n; ++k) {
                    if (code[k] != '\n')
                        code[k] = ' ';
                }
            };
            size_t i = 0;
            while (i < n) {
                char c = text[i];
                // Past either end of the text, next and before read as '\0'.
                char next = i + 1 < n ? text[i + 1] : '\0';
                char before = i > 0 ? text[i - 1] : '\0';
                if (c == '/' && next == '/') {
                    // When there is no newline, find returns npos and min clamps the comment's end
                    // to n.
                    size_t end = std::min(text.find('\n', i), n);
                    blank(i, end);
                    i = end;
                } else if (c == '/' && next == '*') {
                    size_t end = text.find("*/", i + 2);
                    // An unterminated block comment is blanked to the end of the text.
                    end = end == std::string::npos ? n : end + 2;
                    blank(i, end);
                    i = end;
                } else if (c == 'R' && next == '"'
                    && (!isWordChar(before) || std::string("8LuU").find(before) != std::string::npos)) {
                    size_t open = text.find('(', i + 2);
                    if (open == std::string::npos) {
                        ++i;
                        continue;
                    }
                    // The closing sequence is ) plus the delimiter plus a quote. For R"x(a)x" the
                    // delimiter is x and close is )x".
                    std::string close = ")" + text.substr(i + 2, open - i - 2) + "\"";
                    size_t end = text.find(close, open);
                    end = end == std::string::npos ? n : end + close.size();
                    blank(i, end);
                    i = end;
                } else if (c == '"' || (c == '\'' && !std::isxdigit(static_cast<unsigned char>(before)))) {
                    size_t k = i + 1;
                    while (k < n && text[k] != c && text[k] != '\n')
                        k += text[k] == '\\' ? 2 : 1;
                    k = std::min(k + 1, n);
                    blank(i, k);
                    i = k;
                } else {
                    ++i;
                }
            }
            return code;
        }

        // at is the offset in the blanked code. word is true for identifiers and keywords and
        // false for numbers.
        struct Token {
            std::string text;
            size_t at;
            bool word;
        };

        std::vector<Token> tokensOf(const std::string& code)
        {
            std::vector<Token> tokens;
            size_t i = 0;
            while (i < code.size()) {
                char c = code[i];
                if (std::isspace(static_cast<unsigned char>(c))) {
                    ++i;
                } else if (isWordChar(c)) {
                    size_t start = i;
                    // A token that starts with a digit also takes dots, so 1.5 is one token, while
                    // identifiers stop at a dot.
                    while (i < code.size()
                        && (isWordChar(code[i])
                            || (std::isdigit(static_cast<unsigned char>(code[start])) && code[i] == '.')))
                        ++i;
                    tokens.push_back(
                        { code.substr(start, i - start), start, !std::isdigit(static_cast<unsigned char>(c)) });
                } else if (code.compare(i, 2, "::") == 0 || code.compare(i, 2, "->") == 0) {
                    tokens.push_back({ code.substr(i, 2), i, false });
                    i += 2;
                } else {
                    tokens.push_back({ std::string(1, c), i, false });
                    ++i;
                }
            }
            return tokens;
        }

        // A name as written, a::b::c, from token i; the index after it.
        std::pair<std::vector<std::string>, size_t> nameAt(const std::vector<Token>& tokens, size_t i)
        {
            std::vector<std::string> parts;
            // A leading :: is skipped. For a :: b :: c ( the parts are {a, b, c}, and the index
            // returned is that of (. If token i is not a word, the parts are empty.
            if (i < tokens.size() && tokens[i].text == "::")
                ++i;
            while (i < tokens.size() && tokens[i].word) {
                parts.push_back(tokens[i].text);
                if (i + 2 < tokens.size() && tokens[i + 1].text == "::" && tokens[i + 2].word)
                    i += 2;
                else
                    return { parts, i + 1 };
            }
            return { parts, i };
        }

        // For each (, [ and { the token that closes it; the end for one that is not closed.
        std::vector<size_t> closingsOf(const std::vector<Token>& tokens)
        {
            // Every closes entry defaults to tokens.size(), which marks an opener never closed.
            std::vector<size_t> closes(tokens.size(), tokens.size());
            std::vector<size_t> open;
            for (size_t k = 0; k < tokens.size(); ++k) {
                const auto& text = tokens[k].text;
                if (text == "(" || text == "[" || text == "{") {
                    open.push_back(k);
                } else if (text == ")" || text == "]" || text == "}") {
                    char opener = text == ")" ? '(' : text == "]" ? '[' : '{';
                    // A stray closer of another kind is passed over, not matched.
                    auto match = std::find_if(
                        open.rbegin(), open.rend(), [&](size_t at) { return tokens[at].text[0] == opener; });
                    if (match == open.rend())
                        continue;
                    closes[*match] = k;
                    // Removes the matched opener together with any opener above it. Those openers
                    // keep closes at the end, so in ( [ ) the [ stays unclosed.
                    open.erase(std::next(match).base(), open.end());
                }
            }
            return closes;
        }

        // Where template arguments opened at token i close: at the >, or at the ; or { that ends them first.
        size_t closingAngle(const std::vector<Token>& tokens, size_t i)
        {
            // Counts < and > pairs; for Base<A<B>> the second > brings the depth to 0. A ; or {
            // ends the search, so a lone comparison cannot run on through the file.
            int depth = 0;
            for (size_t k = i; k < tokens.size(); ++k) {
                if (tokens[k].text == "<")
                    ++depth;
                else if (tokens[k].text == ">" && --depth == 0)
                    return k;
                else if (tokens[k].text == ";" || tokens[k].text == "{")
                    return k;
            }
            return tokens.size();
        }

        // A class or function whose code a mention is in.
        struct Owner {
            std::string type;
            // The function, as it would be called from elsewhere: Type::name, or the name of a free function.
            std::string function;
        };

        // Make is a construction through new or make_shared<T> and its relatives. Call is a name
        // followed by ( outside a declaration.
        struct Mention {
            enum class Kind { Make, Call } kind;
            std::string name;
            // The qualifier a call is written with (its last part), empty for none.
            std::string qualifier;
            // A call on an object: a->f(), a.f().
            bool onObject { false };
            // The blanked code from the opening parenthesis up to, but not including, the closing
            // one. String literals in it are spaces, so only names can be matched.
            std::string arguments;
            Owner owner;
        };

        struct Source {
            std::string path;
            // False for the platform/ui sources, whose mentions are never counted.
            bool inFolders { false };
            std::vector<Mention> mentions;
            // The functions it defines, free or members, by name: a call of its own name without a qualifier is to
            // one of these rather than to another source's free function.
            std::set<std::string> definedFunctions;
        };

        // A class and what it derives from (the last part of each base's name); a type alias is a class with one base.
        using Bases = std::map<std::string, std::set<std::string>>;

        // Reads the classes, the aliases, the function definitions and the mentions of making and calling.
        class Reader {
        public:
            // The members are initialised in the order they are declared, m_code, m_tokens and
            // then m_closes, so each one is built from the one before.
            Reader(const std::string& text, Source& source, Bases& bases)
                : m_code(codeOf(text))
                , m_tokens(tokensOf(m_code))
                , m_closes(closingsOf(m_tokens))
                , m_source(source)
                , m_bases(bases)
            {
            }

            void read()
            {
                // step can move i forward through its reference, and the loop's ++i then resumes
                // after that point.
                for (size_t i = 0; i < m_tokens.size(); ++i)
                    step(i);
            }

        private:
            enum class Scope { Namespace, Type, Function, Block };
            // closes is the index of the matching }, or tokens.size() if there is none.
            struct Brace {
                Scope scope;
                Owner owner;
                size_t closes;
                // A member given its value in a constructor's list: m_a { b }.
                bool initialiser { false };
            };
            // A name followed by ( at declaration scope, which may be a function being declared.
            // It moves from Parameters through AfterParameters to Initialisers until a body brace
            // makes it a function, or a ; or } drops it.
            struct Candidate {
                std::vector<std::string> name;
                enum class Stage { Parameters, AfterParameters, Initialisers } stage;
                size_t parametersClose;
            };

            const std::string& text(size_t i) const
            {
                static const std::string none;
                // Past the end, the empty string is returned, so lookahead never reads beyond the
                // tokens.
                return i < m_tokens.size() ? m_tokens[i].text : none;
            }

            // True at file level and in namespace and class bodies.
            bool atDeclarationScope() const
            {
                return m_braces.empty() || m_braces.back().scope == Scope::Namespace
                    || m_braces.back().scope == Scope::Type;
            }

            std::string enclosingType() const
            {
                for (auto brace = m_braces.rbegin(); brace != m_braces.rend(); ++brace) {
                    if (brace->scope == Scope::Type)
                        return brace->owner.type;
                }
                return {};
            }

            Owner ownerFor(const std::vector<std::string>& name) const
            {
                Owner owner;
                // For {A, B, f} the owner is type B with function B::f. A bare f inside class X
                // gives X::f, and a bare f at namespace scope gives the free function f.
                owner.type = name.size() > 1 ? name[name.size() - 2] : enclosingType();
                owner.function = owner.type.empty() ? name.back() : owner.type + "::" + name.back();
                return owner;
            }

            Owner currentOwner() const
            {
                // Mentions inside a constructor's initialiser list, before its body opens, belong
                // to that constructor.
                if (m_candidate && m_candidate->stage == Candidate::Stage::Initialisers)
                    return ownerFor(m_candidate->name);
                for (auto brace = m_braces.rbegin(); brace != m_braces.rend(); ++brace) {
                    if (brace->scope == Scope::Function || brace->scope == Scope::Type)
                        return brace->owner;
                }
                return {};
            }

            // class X final : public a::Y, private Z {
            void readClass(size_t i)
            {
                // Skips enum class, and class or struct used as a template parameter after < or a
                // comma.
                if (i > 0 && (text(i - 1) == "enum" || text(i - 1) == "<" || text(i - 1) == ","))
                    return;
                size_t k = i + 1;
                // An unnamed class or struct is not recorded.
                if (!(k < m_tokens.size() && m_tokens[k].word))
                    return;
                std::string name = text(k++);
                if (text(k) == "final")
                    ++k;
                std::set<std::string> bases;
                if (text(k) == ":") {
                    ++k;
                    while (k < m_tokens.size() && text(k) != "{" && text(k) != ";") {
                        while (text(k) == "public" || text(k) == "protected" || text(k) == "private"
                            || text(k) == "virtual")
                            ++k;
                        auto [parts, after] = nameAt(m_tokens, k);
                        if (parts.empty())
                            return;
                        bases.insert(parts.back());
                        k = after;
                        if (text(k) == "<")
                            k = closingAngle(m_tokens, k) + 1;
                        if (text(k) == ",")
                            ++k;
                        else if (text(k) != "{")
                            return;
                    }
                }
                // A forward declaration, or a base list that could not be read, leaves no record.
                if (text(k) != "{")
                    return;
                // Bases merge with any bases recorded earlier under the same name.
                m_bases[name].insert(bases.begin(), bases.end());
                // Marks this brace token so that open() treats it as the class body.
                m_typeBraces[k] = name;
            }

            // using X = a::Y;   typedef a::Y X;
            void readAlias(size_t i)
            {
                // Only the form using X = name; is recorded. using namespace, using a::b; and
                // template aliases do not match.
                if (text(i) == "using" && i + 2 < m_tokens.size() && m_tokens[i + 1].word && text(i + 2) == "=") {
                    auto [parts, after] = nameAt(m_tokens, i + 3);
                    if (!parts.empty() && text(after) == ";")
                        m_bases[text(i + 1)].insert(parts.back());
                } else if (text(i) == "typedef") {
                    // Only the form typedef name X; is recorded.
                    auto [parts, after] = nameAt(m_tokens, i + 1);
                    if (!parts.empty() && after < m_tokens.size() && m_tokens[after].word && text(after + 1) == ";")
                        m_bases[text(after)].insert(parts.back());
                }
            }

            void open(size_t i)
            {
                Brace brace { Scope::Block, {}, m_closes[i] };
                bool initialising = m_candidate && m_candidate->stage == Candidate::Stage::Initialisers;
                // The statement's first token decides namespace and extern blocks.
                size_t start = m_statementStart;
                if (auto type = m_typeBraces.find(i); type != m_typeBraces.end()) {
                    brace.scope = Scope::Type;
                    brace.owner.type = type->second;
                } else if (text(start) == "namespace" || (text(start) == "inline" && text(start + 1) == "namespace")
                    || text(start) == "extern") {
                    brace.scope = Scope::Namespace;
                } else if (initialising && (m_tokens[i - 1].word || text(i - 1) == ">")) {
                    brace.initialiser = true;
                } else if (m_candidate && atDeclarationScope()
                    && (m_candidate->stage == Candidate::Stage::AfterParameters || initialising)) {
                    brace.scope = Scope::Function;
                    brace.owner = ownerFor(m_candidate->name);
                    m_source.definedFunctions.insert(m_candidate->name.back());
                    m_candidate.reset();
                }
                m_braces.push_back(brace);
                // A brace ends any = that came before it and starts a new statement.
                m_initialising = false;
                m_statementStart = i + 1;
            }

            void step(size_t& i)
            {
                const auto& token = m_tokens[i];
                if (token.text == "{") {
                    open(i);
                    return;
                }
                if (token.text == "}") {
                    // Braces whose recorded closer lies before this token are dropped first, so
                    // this } pops the brace it closes.
                    while (!m_braces.empty() && m_braces.back().closes < i)
                        m_braces.pop_back();
                    bool initialiser = !m_braces.empty() && m_braces.back().initialiser;
                    if (!m_braces.empty())
                        m_braces.pop_back();
                    // Closing a member initialiser keeps the constructor candidate, so further
                    // initialisers and the body that follows are still tied to it.
                    if (initialiser)
                        return;
                    m_candidate.reset();
                    m_initialising = false;
                    m_statementStart = i + 1;
                    return;
                }
                if (token.text == ";") {
                    m_candidate.reset();
                    m_initialising = false;
                    m_statementStart = i + 1;
                    return;
                }
                // What a member or a variable is given (= f()) is called, not declared.
                if (token.text == "=" && atDeclarationScope()
                    && (!m_candidate || m_candidate->stage == Candidate::Stage::AfterParameters)) {
                    m_candidate.reset();
                    m_initialising = true;
                    return;
                }
                if (m_candidate && atDeclarationScope()) {
                    // The : is checked before the parameters' close, so a : after the ) starts the
                    // initialiser list.
                    if (token.text == ":" && m_candidate->stage == Candidate::Stage::AfterParameters)
                        m_candidate->stage = Candidate::Stage::Initialisers;
                    else if (i == m_candidate->parametersClose)
                        m_candidate->stage = Candidate::Stage::AfterParameters;
                }
                if (token.text == "class" || token.text == "struct") {
                    readClass(i);
                    return;
                }
                if (token.text == "using" || token.text == "typedef") {
                    readAlias(i);
                    return;
                }
                // Placement arguments such as new (buf) X are skipped, and the last part of the
                // constructed type's name is recorded.
                if (token.text == "new") {
                    size_t k = i + 1;
                    if (text(k) == "(")
                        k = m_closes[k] + 1;
                    auto [parts, after] = nameAt(m_tokens, k);
                    if (!parts.empty())
                        m_source.mentions.push_back(
                            { Mention::Kind::Make, parts.back(), {}, false, {}, currentOwner() });
                    return;
                }
                // A qualified name is read once, from its first part, so the parts after a :: are
                // not read again.
                if (!token.word || (i > 0 && text(i - 1) == "::"))
                    return;
                auto [parts, after] = nameAt(m_tokens, i);
                const auto& last = parts.back();
                // std::make_shared<ui::TextField>() records a Make of TextField. i then moves to
                // the < and the scan continues from there.
                if ((last == "make" || last == "make_shared" || last == "make_unique" || last == "allocate_shared")
                    && text(after) == "<") {
                    auto [made, madeEnd] = nameAt(m_tokens, after + 1);
                    if (!made.empty())
                        m_source.mentions.push_back(
                            { Mention::Kind::Make, made.back(), {}, false, {}, currentOwner() });
                    i = after;
                    return;
                }
                if (text(after) != "(") {
                    // A name with no ( after it is passed over whole: the loop's increment lands
                    // on the token after it.
                    i = after - 1;
                    return;
                }
                size_t close = m_closes[after];
                // After an =, or inside an initialiser list, a name followed by ( is a call even
                // at declaration scope.
                bool declaring = atDeclarationScope() && !m_initialising
                    && !(m_candidate && m_candidate->stage == Candidate::Stage::Initialisers);
                if (declaring) {
                    // noexcept(...) and the like after the parameters belong to the function declared.
                    bool qualifying = m_candidate && m_candidate->stage == Candidate::Stage::AfterParameters
                        && (last == "noexcept" || last == "throw" || last == "requires" || last == "decltype");
                    // A name followed by ( inside a candidate's parameters never replaces that
                    // candidate.
                    if ((!m_candidate || m_candidate->stage != Candidate::Stage::Parameters) && !qualifying)
                        m_candidate = Candidate { parts, Candidate::Stage::Parameters, close };
                } else {
                    // The qualifier is the second-to-last part, so Foo::make() gives Foo. A name
                    // right after . or -> is a call on an object.
                    Mention call { Mention::Kind::Call, last, parts.size() > 1 ? parts[parts.size() - 2] : "",
                        i > 0 && (text(i - 1) == "." || text(i - 1) == "->"), {}, currentOwner() };
                    if (close < m_tokens.size())
                        call.arguments = m_code.substr(m_tokens[after].at, m_tokens[close].at - m_tokens[after].at);
                    m_source.mentions.push_back(std::move(call));
                }
                // The step resumes at the (, so calls nested in the arguments are recorded too.
                i = after - 1;
            }

            std::string m_code;
            std::vector<Token> m_tokens;
            std::vector<size_t> m_closes;
            Source& m_source;
            Bases& m_bases;
            std::vector<Brace> m_braces;
            // Maps the token index of each class body's { to the class name, as filled by
            // readClass.
            std::map<size_t, std::string> m_typeBraces;
            std::optional<Candidate> m_candidate;
            // Set after an = at declaration scope, until the statement ends or a brace opens.
            bool m_initialising { false };
            size_t m_statementStart { 0 };
        };

        // The classes that derive, however far down, from one of these.
        std::set<std::string> derivedFrom(const Bases& bases, std::set<std::string> known)
        {
            // The known set is passed by value and returned enlarged, and it keeps the seeds. With
            // A deriving from TextField and B from A, seeding {TextField} returns {TextField, A,
            // B}.
            for (bool grew = true; grew;) {
                grew = false;
                for (auto& [name, of] : bases) {
                    if (known.count(name))
                        continue;
                    if (std::any_of(of.begin(), of.end(), [&](auto& base) { return known.count(base) > 0; }))
                        grew = known.insert(name).second;
                }
            }
            return known;
        }

        // The alerts of platform/ui make text boxes of their own when asked for them.
        bool asksAnAlertForABox(const Mention& call)
        {
            // Any addTextField call counts. setAlertViewStyle counts only with one of the three
            // input styles named in its arguments.
            if (call.name == "addTextField")
                return true;
            if (call.name != "setAlertViewStyle")
                return false;
            for (auto style : { "SecureTextInput", "PlainTextInput", "LoginAndPasswordInput" }) {
                if (call.arguments.find(style) != std::string::npos)
                    return true;
            }
            return false;
        }

    }
}

std::set<std::string> sourcesMakingTextBoxes(const std::filesystem::path& root, const std::vector<std::string>& folders)
{
    using namespace textboxsources;
    std::vector<Source> sources;
    Bases bases;
    auto readFolder = [&](const fs::path& folder, bool inFolders) {
        // A folder that is missing is skipped without error.
        if (!fs::is_directory(folder))
            return;
        std::vector<fs::path> paths;
        for (auto& entry : fs::recursive_directory_iterator(folder)) {
            auto extension = entry.path().extension();
            if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
                paths.push_back(entry.path());
        }
        // Sorting fixes the reading order, whatever order the directory listing gives.
        std::sort(paths.begin(), paths.end());
        for (auto& path : paths) {
            std::ifstream file(path);
            std::stringstream text;
            text << file.rdbuf();
            // The path is relative to root with forward slashes; this is the form returned.
            Source source { fs::relative(path, root).generic_string(), inFolders, {}, {} };
            Reader(text.str(), source, bases).read();
            sources.push_back(std::move(source));
        }
    };
    // platform/ui is read first and marked as outside the folders. Its classes feed the bases, but
    // none of its mentions are checked.
    readFolder(root / "platform" / "ui", false);
    for (auto& folder : folders)
        readFolder(root / folder, true);

    // Both sets are computed once, from the bases of every file that was read.
    const auto boxes = derivedFrom(bases, { "TextField", "TextView", "SearchBar" });
    const auto pages = derivedFrom(bases, { "ViewController" });
    // Views and helpers of the folders whose code makes a box; a page is walked on its own and is none of these.
    std::set<std::string> holders;
    // Functions whose code makes a box, as they are called: Type::name, or a free function's name.
    std::set<std::string> makingFunctions;
    std::set<std::string> makers;

    // A construction counts if it makes a box or a holder type. A call on an object never counts,
    // since its type is unknown. A qualified call must match Type::name. An unqualified call
    // matches a free function's name, unless the calling source defines a function of that name
    // itself.
    auto makes = [&](const Source& source, const Mention& mention) {
        if (mention.kind == Mention::Kind::Make)
            return boxes.count(mention.name) > 0 || holders.count(mention.name) > 0;
        if (asksAnAlertForABox(mention))
            return true;
        if (mention.onObject)
            return false;
        if (!mention.qualifier.empty())
            return makingFunctions.count(mention.qualifier + "::" + mention.name) > 0;
        return makingFunctions.count(mention.name) > 0 && !source.definedFunctions.count(mention.name);
    };
    // Repeats until a pass adds nothing. If Cell's constructor calls make_shared<TextField>, Cell
    // becomes a holder, and a source that calls make_shared<Cell> is found as a maker on the next
    // pass.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto& source : sources) {
            if (!source.inFolders)
                continue;
            for (auto& mention : source.mentions) {
                if (!makes(source, mention))
                    continue;
                grew |= makers.insert(source.path).second;
                auto& owner = mention.owner;
                // A making function is added so that its callers are found on a later pass.
                if (!owner.function.empty())
                    grew |= makingFunctions.insert(owner.function).second;
                // The owning type becomes a holder unless it is a page or a box itself.
                if (!owner.type.empty() && !pages.count(owner.type) && !boxes.count(owner.type))
                    grew |= holders.insert(owner.type).second;
            }
        }
        // Classes derived from a holder are holders too, except pages. derivedFrom returns a copy,
        // so holders can grow during this loop.
        for (auto& holder : derivedFrom(bases, holders)) {
            if (!pages.count(holder))
                grew |= holders.insert(holder).second;
        }
    }
    return makers;
}

}
