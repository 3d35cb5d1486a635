// The script checker; see script_check.h.
#include "engine/script_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/engine.h"
#include "dispatch/registry.h"
#include "engine/script_messages.h"
#include "script/command.h"
#include "script/lexer.h"
#include "script/parser.h"
#include "script/syntax.h"
#include "script/tokens.h"

namespace {

constexpr size_t scriptCap = size_t{64} << 20;

struct ScriptDeleter {
    void operator()(ParsedScript* s) const { delete s; }
};

struct Finding {
    int line;
    int column;
    bool warning;
    std::string message;
};

struct Checker {
    const char* dataFolder;
    const unsigned char* text;
    size_t size;
    std::vector<Finding> findings;

    // Copies source line `line` (1-based) into out without its line feed.
    void sourceLine(int line, char* out, size_t capacity) const {
        size_t at = 0;
        for (int n = 1; n < line && at < size; ++at)
            if (text[at] == '\n') ++n;
        size_t length = 0;
        while (at + length < size && text[at + length] != '\n' && length + 1 < capacity) {
            out[length] = static_cast<char>(text[at + length]);
            ++length;
        }
        if (length > 0 && out[length - 1] == '\r') --length;
        out[length] = '\0';
    }

    void report(int line, int column, bool warning, const char* message) {
        findings.push_back({line, column, warning, message});
    }

    // Prints the findings in the order of the script.
    void print() {
        std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
        for (const Finding& f : findings) print(f.line, f.column, f.warning, f.message.c_str());
        std::fflush(stdout);
    }

    void print(int line, int column, bool warning, const char* message) const {
        std::printf("script.txt:%d:%d: %s: %s\n", line, column, warning ? "warning" : "error", message);
        char source[512];
        sourceLine(line, source, sizeof source);
        char caret[sizeof source + 1];
        size_t n = 0;
        for (; n + 1 < static_cast<size_t>(column) && n < sizeof source - 1; ++n)
            caret[n] = source[n] == '\t' ? '\t' : ' ';
        caret[n++] = '^';
        caret[n] = '\0';
        char number[16];
        const int width = std::snprintf(number, sizeof number, "%d", line);
        std::printf("%s | %s\n%*s | %s\n", number, source, width, "", caret);
    }
};

// Whether the sky box's image "<name>_top" is in the data folder, found as
// the texture bank finds images: bare, then with ".jpg", then ".png".
bool skyImagesExist(const char* dataFolder, const char* name) {
    for (const char* suffix : {"", ".jpg", ".png"}) {
        char file[pathCapacity], path[pathCapacity];
        const int n = std::snprintf(file, sizeof file, "%s_top%s", name, suffix);
        if (n > 0 && static_cast<size_t>(n) < sizeof file &&
            findDataFile(dataFolder, file, path, sizeof path))
            return true;
    }
    return false;
}

// How many values a scene statement gives: its children less the slot that
// the classes with elements take first.
int valueCount(const SyntaxNode& n, int category) {
    int count = 0;
    for (const SyntaxNode* child : n.child) count += child != nullptr;
    return hasSlot(category) && count > 0 ? count - 1 : count;
}

// An error when the statement gives more or fewer values than its command reads.
void checkValueCount(Checker& c, const SyntaxNode& n, int category, const char* keyword, ValueRange range) {
    const int given = valueCount(n, category);
    if (category >= CATEGORY_LOAD || (given >= range.least && given <= range.most)) return;
    char message[256];
    if (range.least == range.most)
        std::snprintf(message, sizeof message, "%s takes %d value%s, not %d", keyword, range.least,
                      range.least == 1 ? "" : "s", given);
    else
        std::snprintf(message, sizeof message, "%s takes %d to %d values, not %d", keyword, range.least,
                      range.most, given);
    c.report(n.line, n.column, false, message);
}

// Whether a command word can be written as it stands: the lexer keeps some
// ("object") as key words, and a longer name is then the only way to reach
// the command, so no accident.
bool writableAlone(const char* word) {
    ScriptSource source;
    source.text = word;
    source.size = std::strlen(word);
    ScriptLexer* lexer = createLexer(source);
    if (!lexer) return true;
    const bool name = nextToken(lexer) == T_ID && nextToken(lexer) == 0;
    destroyLexer(lexer);
    return name;
}

// Checks one scene or registry statement whose name is `name`.
void checkStatement(Checker& c, const SyntaxNode& n, int category, const char* name) {
    char message[1024];
    Command command;
    command.category.store(static_cast<uint8_t>(category), std::memory_order_relaxed);
    setCommandName(command, name);
    if (category == CATEGORY_LOAD) {
        if (loadFileExists(c.dataFolder, name)) return;
        describeRefusedCommand(command, 0, c.dataFolder, message, sizeof message);
        c.report(n.line, n.column, false, message);
        return;
    }
    const KeywordList words = commandKeywords(category);
    const int k = matchKeyword(name, words);
    if (k < 0) {
        if (category == CATEGORY_SKYBOX && skyImagesExist(c.dataFolder, name)) return;
        describeRefusedCommand(command, 0, c.dataFolder, message, sizeof message, false);
        c.report(n.line, n.column, false, message);
        return;
    }
    if (words.values) checkValueCount(c, n, category, words.words[k], words.values[k]);
    // Class names keep their own spellings ("new cRadio" is "cRad"): only
    // command names are held to their words.
    if (category >= CATEGORY_LOAD || std::strcmp(name, words.words[k]) == 0 || isKeywordAlias(name, words) ||
        !writableAlone(words.words[k]))
        return;
    std::snprintf(message, sizeof message,
                  "'%s' runs as the %s command '%s': the first command word found anywhere in the name wins",
                  name, statementWord(category), words.words[k]);
    c.report(n.line, n.column, true, message);
}

// Every scene and registry statement of the tree, walked without recursion.
void checkTree(Checker& c, const SyntaxNode* root) {
    std::vector<const SyntaxNode*> todo{root};
    while (!todo.empty()) {
        const SyntaxNode* n = todo.back();
        todo.pop_back();
        if (!n) continue;
        const int category = commandCategoryOf(n->kind);
        if (category >= 0 && n->symbol && n->line > 0) checkStatement(c, *n, category, n->symbol->name);
        for (int i = 4; i >= 0; --i) todo.push_back(n->child[i]);
    }
}

}  // namespace

int checkScript(const char* dataFolder) {
    char path[pathCapacity];
    unsigned char* text = nullptr;
    size_t size = 0;
    if (!findDataFile(dataFolder, "script.txt", path, sizeof path) ||
        readWholeFile(path, scriptCap, &text, &size) != FileReadError::none) {
        std::printf("script.txt: error: no readable script.txt in %s\n", dataFolder);
        return 1;
    }
    std::unique_ptr<unsigned char[]> owned(text);
    Checker c{dataFolder, text, size, {}};
    // CR LF reads as LF, as the engine reads the script.
    std::vector<char> converted;
    converted.reserve(size);
    for (size_t i = 0; i < size; ++i)
        if (!(text[i] == '\r' && i + 1 < size && text[i + 1] == '\n'))
            converted.push_back(static_cast<char>(text[i]));
    std::unique_ptr<ParsedScript, ScriptDeleter> script(
        parseScriptText(converted.data(), converted.size(), nullptr, false));
    if (!script) {
        std::printf("script.txt: error: out of memory\n");
        return 1;
    }
    // The parse's own findings first (in the order found), then the statements.
    for (int i = 0; i < script->findingCount; ++i) {
        const ParsedScript::Finding& f = script->findings[i];
        c.report(f.line, f.column, f.warning, f.message);
    }
    if (script->root) checkTree(c, script->root);
    c.print();
    const bool clean = script->errors == 0 && std::none_of(c.findings.begin(), c.findings.end(),
                                                           [](const Finding& f) { return !f.warning; });
    return clean ? 0 : 1;
}
