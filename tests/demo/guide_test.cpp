// The user guide of README.md: every script example in it (a ```tessark
// block) parses without an error, and together the examples show every
// statement class and every part of the language the guide promises.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "script/parser.h"
#include "script/syntax.h"
#include "tests/demo/guide_examples.h"

namespace {

struct Deleter {
    void operator()(ParsedScript* s) const { delete s; }
};

// Kinds of every node of the tree, walked without recursion.
void collectKinds(const SyntaxNode* root, std::set<int>& kinds) {
    std::vector<const SyntaxNode*> todo{root};
    while (!todo.empty()) {
        const SyntaxNode* n = todo.back();
        todo.pop_back();
        if (!n) continue;
        kinds.insert(n->kind);
        for (const SyntaxNode* c : n->child) todo.push_back(c);
    }
}

TEST(Guide, EveryExampleParsesWithoutAnError) {
    std::vector<GuideExample> examples = guideExamples();
    ASSERT_FALSE(examples.empty()) << "README.md has no ```tessark example";
    for (const GuideExample& ex : examples) {
        int status = -1;
        std::unique_ptr<ParsedScript, Deleter> script(
            parseScriptText(ex.text.data(), ex.text.size(), &status));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(status, 0) << "README.md line " << ex.line << ":\n" << ex.text;
        EXPECT_EQ(script->errors, 0) << "README.md line " << ex.line << ":\n" << ex.text;
        EXPECT_NE(script->root, nullptr) << "README.md line " << ex.line;
    }
}

TEST(Guide, ExamplesShowEveryStatementClassAndTheWholeLanguage) {
    std::set<int> kinds;
    for (const GuideExample& ex : guideExamples()) {
        std::unique_ptr<ParsedScript, Deleter> script(parseScriptText(ex.text.data(), ex.text.size()));
        if (script && script->root) collectKinds(script->root, kinds);
    }
    const int promised[] = {
        // every command class, the registry statements among them
        N_SCENE, N_OBJECT, N_TEXGFX, N_WATER, N_PARTICLE, N_FLARE, N_LIGHT, N_SKYBOX, N_FRAMER, N_DEFORM,
        N_RADIO, N_BLOOM, N_BLUR, N_SHADOW, N_CSG, N_FLUIDE, N_GLOW, N_LOAD, N_DELETE, N_NEW, N_STATUS,
        // the language
        N_ASSIGN, N_ADDTO, N_INC, N_REM, N_INT, N_NEG, N_AND, N_OR, N_NOT, N_EQUAL, N_LT, N_IF, N_IFELSE,
        N_WHILE, N_FOR, N_SLEEP, N_RANDOM, N_TIME, N_SIN, N_SQRT, N_CALL, N_EXIT, N_PRINT};
    for (int kind : promised)
        EXPECT_TRUE(kinds.count(kind)) << "no example of the guide has a " << nodeKindName(kind) << " node";
}

}  // namespace
