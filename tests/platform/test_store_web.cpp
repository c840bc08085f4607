// The browser store (localStorage). Under node, tests/web/local_storage_mock.js
// stands in for the browser's storage; with $PADDOCK_LOCALSTORAGE_FILE it is
// kept in a file, and ctest runs the Reload pair as two programs: a page
// closed and opened again.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "platform/store.h"

namespace {

bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::unique_ptr<pd::Store> Open(const std::string& dir) {
    auto r = pd::OpenStore(dir);
    EXPECT_TRUE(r.store) << r.error;
    return std::move(r.store);
}

std::string Item(const std::string& name) {
    // The body is JavaScript, whose === the formatter would split.
    // clang-format off
    int len = EM_ASM_INT({
        var v = localStorage.getItem(UTF8ToString($0));
        return v === null ? -1 : lengthBytesUTF8(v);
    }, name.c_str());
    // clang-format on
    if (len < 0) return "(none)";
    std::string out(static_cast<size_t>(len) + 1, '\0');
    EM_ASM({ stringToUTF8(localStorage.getItem(UTF8ToString($0)), $1, $2); }, name.c_str(), out.data(), len + 1);
    out.resize(static_cast<size_t>(len));
    return out;
}

void SetQuota(int chars) {
    EM_ASM({ globalThis.paddockStorageQuota = $0 < 0 ? undefined : $0; }, chars);
}

// Values a reload must keep exactly, written and read by the tests below.
void Write(pd::Store& s) {
    ASSERT_TRUE(s.SetInt("cash", 1234));
    ASSERT_TRUE(s.SetInt("int.min", std::numeric_limits<int32_t>::min()));
    ASSERT_TRUE(s.SetFloat("volume", 0.1f));
    ASSERT_TRUE(s.SetFloat("negzero", -0.0f));
    ASSERT_TRUE(s.SetFloat("nan", std::numeric_limits<float>::quiet_NaN()));
    ASSERT_TRUE(s.SetString("name", std::string("T-Rex \xc3\xa9t\xc3\xa9 \xf0\x9f\xa6\x96")));
    ASSERT_TRUE(s.SetString("bytes", std::string("a\0b\xff", 4)));
    ASSERT_TRUE(s.SetString("gone", "soon"));
    ASSERT_TRUE(s.DeleteKey("gone"));
}

void ExpectWritten(const pd::Store& s) {
    EXPECT_EQ(s.GetInt("cash"), 1234);
    EXPECT_EQ(s.GetString("cash", "not text"), "not text");  // still an int after the reload
    EXPECT_EQ(s.GetInt("int.min"), std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(SameBits(s.GetFloat("volume"), 0.1f));
    EXPECT_TRUE(SameBits(s.GetFloat("negzero"), -0.0f));
    EXPECT_TRUE(std::isnan(s.GetFloat("nan")));
    EXPECT_EQ(s.GetInt("volume", -1), -1);
    EXPECT_EQ(s.GetString("name"), std::string("T-Rex \xc3\xa9t\xc3\xa9 \xf0\x9f\xa6\x96"));
    EXPECT_EQ(s.GetString("bytes"), std::string("a\0b\xff", 4));
    EXPECT_FALSE(s.HasKey("gone"));
    EXPECT_EQ(s.Entries().size(), 7u);
}

}  // namespace

TEST(WebStore, TypedValuesSurviveAReopen) {
    {
        auto s = Open("/reopen");
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->DeleteAll());
        Write(*s);
    }
    auto again = Open("/reopen");
    ASSERT_TRUE(again);
    ExpectWritten(*again);
    ASSERT_TRUE(again->DeleteAll());
    EXPECT_TRUE(Open("/reopen")->Entries().empty());
}

TEST(WebStore, ItemsAreNamespacedAndHoldTheTextForm) {
    auto s = Open("/");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->SetInt("cash", 42));
    ASSERT_TRUE(s->SetFloat("volume", 0.5f));
    ASSERT_TRUE(s->SetString("hello", "world"));
    EXPECT_EQ(Item("paddock:cash"), "i:42");
    EXPECT_EQ(Item("paddock:volume"), "f:0x1p-1");
    EXPECT_EQ(Item("paddock:hello"), "s:world");
    EXPECT_EQ(Item("cash"), "(none)");

    // Someone else's items on the same origin are neither read nor cleared.
    EM_ASM({
        localStorage.setItem("other-app", "x");
        localStorage.setItem("paddock@/elsewhere:k", "i:1");
    });
    auto reopened = Open("/");
    EXPECT_FALSE(reopened->HasKey("other-app"));
    EXPECT_EQ(reopened->Entries().size(), 3u);
    ASSERT_TRUE(reopened->DeleteAll());
    EXPECT_EQ(Item("other-app"), "x");
    EXPECT_EQ(Item("paddock@/elsewhere:k"), "i:1");
    EXPECT_EQ(Item("paddock:cash"), "(none)");
    EXPECT_EQ(Open("/elsewhere")->GetInt("k"), 1);
}

TEST(WebStore, UnreadableItemsAreSkipped) {
    EM_ASM({
        localStorage.setItem("paddock@/junk:bad", "no type");
        // Not written by us: a character wider than a byte.
        localStorage.setItem("paddock@/junk:wide", "s:" + String.fromCharCode(0x4e00));
        localStorage.setItem("paddock@/junk:good", "i:7");
    });
    auto s = Open("/junk");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Entries(), (std::vector<pd::StoreEntry>{{"good", 7}}));
    ASSERT_TRUE(s->SetInt("bad", 3));  // a write replaces the unreadable item
    EXPECT_EQ(Item("paddock@/junk:bad"), "i:3");
    ASSERT_TRUE(s->DeleteAll());
}

TEST(WebStore, AFullStorageFailsTheWriteAndKeepsTheOldValue) {
    auto s = Open("/full");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->SetString("note", "short"));
    SetQuota(0);
    EXPECT_FALSE(s->SetString("note", std::string(100, 'x')));
    EXPECT_FALSE(s->SetInt("new", 1));
    SetQuota(-1);
    EXPECT_EQ(s->GetString("note"), "short");
    EXPECT_FALSE(s->HasKey("new"));
    EXPECT_EQ(Open("/full")->GetString("note"), "short");
    ASSERT_TRUE(s->DeleteAll());
}

TEST(WebStore, NoStorageIsAnErrorNotACrash) {
    EM_ASM({
        globalThis.paddockSavedStorage = globalThis.localStorage;
        globalThis.localStorage = undefined;
    });
    auto r = pd::OpenStore("/");
    EM_ASM({ globalThis.localStorage = globalThis.paddockSavedStorage; });
    EXPECT_FALSE(r.store);
    EXPECT_NE(r.error.find("localStorage"), std::string::npos);
}

// The reload pair: ctest runs WriteBeforeReload in one program, then
// ReadAfterReload in another, over the same storage file.
TEST(WebStoreReload, WriteBeforeReload) {
    if (!std::getenv("PADDOCK_LOCALSTORAGE_FILE")) GTEST_SKIP() << "run by ctest as web_store_reload";
    auto s = Open("/");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->DeleteAll());
    Write(*s);
}

TEST(WebStoreReload, ReadAfterReload) {
    if (!std::getenv("PADDOCK_LOCALSTORAGE_FILE")) GTEST_SKIP() << "run by ctest as web_store_reload";
    auto s = Open("/");
    ASSERT_TRUE(s);
    ExpectWritten(*s);
}
#endif
