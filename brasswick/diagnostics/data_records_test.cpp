// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "brasswick.h"

namespace {

// These checks run at compile time, so a header change that breaks the class hierarchy or the size
// of the level type stops the build before a test starts.
static_assert(std::is_abstract_v<CBase>);
static_assert(std::has_virtual_destructor_v<CBase>);
static_assert(std::is_base_of_v<CData_Base, CData_Base_ErrorBase>);
static_assert(std::is_base_of_v<CData_Base, CData_Base_ModuleBase>);
static_assert(sizeof(ENUM_ERROR_LEVEL) == 4);

// Gives every field that Init resets a value unlike its initial one, so a forgotten reset shows up
// in ExpectInitial. The ID is left out because Init must not touch it.
void Dirty(CData_Base_ErrorBase& record) {
    record.SetUpdateTime(99);
    record.SetErrorType(1);
    record.SetErrorLevel(static_cast<ENUM_ERROR_LEVEL>(3));
    record.SetErrorCode(5);
    record.SetLibraryName(u"Other.dll");
    record.SetDetail(u"detail");
    record.SetPosition(u"position");
    record.SetSourceCodeFile(u"a.cpp");
    record.SetSourceCodeLine(12);
    record.SetLogFile(u"/tmp/x.log");
}

// The counterpart of Dirty. It does not look at the ID, which tests compare themselves.
void ExpectInitial(const CData_Base_ErrorBase& record) {
    EXPECT_EQ(record.GetUpdateTime(), 0u);
    EXPECT_EQ(record.GetErrorType(), 0u);
    EXPECT_EQ(record.GetErrorLevel(), ENUM_ERROR_LEVEL{});
    EXPECT_EQ(record.GetErrorCode(), 0u);
    EXPECT_EQ(record.GetSourceCodeLine(), 0u);
    EXPECT_EQ(record.GetLibraryName(), u"Brasswick.dll");
    EXPECT_EQ(record.GetDetail(), u"初始化数据！");
    EXPECT_EQ(record.GetPosition(), u"");
    EXPECT_EQ(record.GetSourceCodeFile(), u"");
    EXPECT_EQ(record.GetLogFile(), u"");
}

TEST(ErrorRecord, InitGivesTheInitialValuesAndKeepsTheId) {
    CData_Base_ErrorBase record;
    record.SetID(u"id-1");
    Dirty(record);
    EXPECT_EQ(record.Init(), 0u);
    ExpectInitial(record);
    EXPECT_EQ(record.GetID(), u"id-1");
    // Again: Init may run at any time.
    Dirty(record);
    EXPECT_EQ(record.Init(), 0u);
    ExpectInitial(record);
}

// Construction and Init differ: without Init the library name and the detail are empty instead of
// holding the initial texts.
TEST(ErrorRecord, ConstructionLeavesNumbersZeroAndTextsEmpty) {
    const CData_Base_ErrorBase record;
    EXPECT_EQ(record.GetUpdateTime(), 0u);
    EXPECT_EQ(record.GetErrorType(), 0u);
    EXPECT_EQ(record.GetErrorCode(), 0u);
    EXPECT_EQ(record.GetSourceCodeLine(), 0u);
    EXPECT_EQ(record.GetID(), u"");
    EXPECT_EQ(record.GetLibraryName(), u"");
    EXPECT_EQ(record.GetDetail(), u"");
}

TEST(ErrorRecord, CopiesCarryEveryFieldAndTheLogFile) {
    CData_Base_ErrorBase source;
    source.Init();
    source.SetID(u"id-2");
    Dirty(source);
    // Compares with literals rather than with the source, so a copy operation that altered the
    // source as well could not pass unnoticed.
    const auto expectSame = [&](const CData_Base_ErrorBase& copy) {
        EXPECT_EQ(copy.GetID(), u"id-2");
        EXPECT_EQ(copy.GetUpdateTime(), 99u);
        EXPECT_EQ(copy.GetErrorType(), 1u);
        EXPECT_EQ(copy.GetErrorLevel(), static_cast<ENUM_ERROR_LEVEL>(3));
        EXPECT_EQ(copy.GetErrorCode(), 5u);
        EXPECT_EQ(copy.GetLibraryName(), u"Other.dll");
        EXPECT_EQ(copy.GetDetail(), u"detail");
        EXPECT_EQ(copy.GetPosition(), u"position");
        EXPECT_EQ(copy.GetSourceCodeFile(), u"a.cpp");
        EXPECT_EQ(copy.GetSourceCodeLine(), 12u);
        EXPECT_EQ(copy.GetLogFile(), u"/tmp/x.log");
    };
    {
        SCOPED_TRACE("copy construction");
        const CData_Base_ErrorBase copy(source);
        expectSame(copy);
    }
    {
        SCOPED_TRACE("assignment");
        CData_Base_ErrorBase copy;
        // Init puts texts into the target first, so the assignment has to replace existing values,
        // not just fill empty ones.
        copy.Init();
        copy = source;
        expectSame(copy);
    }
}

// Setting an ID and a time and then calling Init through the base reference shows that the time
// goes back to 0 while the ID survives.
TEST(BaseRecord, InitResetsOnlyTheUpdateTime) {
    CData_Base_ModuleBase record;  // a concrete record, used through its base
    CData_Base& base = record;
    base.SetID(u"keep");
    base.SetUpdateTime(1234567890123ull);
    EXPECT_EQ(base.Init(), 0u);
    EXPECT_EQ(base.GetUpdateTime(), 0u);
    EXPECT_EQ(base.GetID(), u"keep");
}

// Fills every text of the record with distinct letters.
void FillModule(CData_Base_ModuleBase& record) {
    record.SetAppPath(u"/opt/app/");
    record.SetModule_Version(u"1.2.3");
    record.SetModule_Author(u"作者");
    record.SetModule_Name(u"Quillmoth");
}

TEST(ModuleRecord, InitEmptiesEveryText) {
    CData_Base_ModuleBase record;
    FillModule(record);
    record.SetUpdateTime(8);
    EXPECT_EQ(record.Init(), 0u);
    // The getters return plain pointers. Wrapping them in a string compares the characters;
    // comparing the pointers would only compare addresses.
    EXPECT_EQ(std::u16string(record.GetAppPath()), u"");
    EXPECT_EQ(std::u16string(record.GetModule_Version()), u"");
    EXPECT_EQ(std::u16string(record.GetModule_Author()), u"");
    EXPECT_EQ(std::u16string(record.GetModule_Name()), u"");
    EXPECT_EQ(record.GetUpdateTime(), 0u);
}

// Each row sets one text of a given length and states how many units must remain. The longest kept
// lengths are 127 for the name, 511 for version and author and 259 for the app path; rows at the
// limit and one above it pin the exact edge, so 127 units stay 127 and 128 also become 127.
TEST(ModuleRecord, TextsAreCutToTheirArrays) {
    struct Row {
        const char* name;
        // Member pointers let one loop body drive all four setter and getter pairs.
        void (CData_Base_ModuleBase::*set)(const char16_t*);
        const char16_t* (CData_Base_ModuleBase::*get)() const;
        std::size_t length;
        std::size_t kept;
    } rows[] = {
        {"name of 200 units", &CData_Base_ModuleBase::SetModule_Name,
         &CData_Base_ModuleBase::GetModule_Name, 200, 127},
        {"name of 127 units", &CData_Base_ModuleBase::SetModule_Name,
         &CData_Base_ModuleBase::GetModule_Name, 127, 127},
        {"name of 128 units", &CData_Base_ModuleBase::SetModule_Name,
         &CData_Base_ModuleBase::GetModule_Name, 128, 127},
        {"version of 511 units", &CData_Base_ModuleBase::SetModule_Version,
         &CData_Base_ModuleBase::GetModule_Version, 511, 511},
        {"version of 512 units", &CData_Base_ModuleBase::SetModule_Version,
         &CData_Base_ModuleBase::GetModule_Version, 512, 511},
        {"author of 512 units", &CData_Base_ModuleBase::SetModule_Author,
         &CData_Base_ModuleBase::GetModule_Author, 512, 511},
        {"author of 2000 units", &CData_Base_ModuleBase::SetModule_Author,
         &CData_Base_ModuleBase::GetModule_Author, 2000, 511},
        {"app path of 259 units", &CData_Base_ModuleBase::SetAppPath,
         &CData_Base_ModuleBase::GetAppPath, 259, 259},
        {"app path of 260 units", &CData_Base_ModuleBase::SetAppPath,
         &CData_Base_ModuleBase::GetAppPath, 260, 259},
        {"empty", &CData_Base_ModuleBase::SetModule_Name, &CData_Base_ModuleBase::GetModule_Name, 0,
         0},
    };
    // A new record for each row keeps a text set by an earlier row from reaching a later check.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CData_Base_ModuleBase record;
        record.Init();
        FillModule(record);
        std::u16string text;
        for (std::size_t i = 0; i < row.length; ++i) {
            // The letters run from a to z and start again, so unit 26 is another 'a'. A text that
            // was shifted or cut at the wrong end would differ, which a single repeated letter
            // would hide.
            text += static_cast<char16_t>(u'a' + i % 26);
        }
        (record.*row.set)(text.c_str());
        EXPECT_EQ(std::u16string((record.*row.get)()), text.substr(0, row.kept));
        // The neighbouring texts are untouched.
        const std::u16string others[] = {record.GetAppPath(), record.GetModule_Version(),
                                         record.GetModule_Author(), record.GetModule_Name()};
        const std::u16string filled[] = {u"/opt/app/", u"1.2.3", u"作者", u"Quillmoth"};
        for (int i = 0; i < 4; ++i) {
            // The text just set is recognised by its value and skipped; whatever differs from it
            // must still hold what FillModule wrote, so a write past the end of one array would
            // show in its neighbour.
            if (others[i] != text.substr(0, row.kept)) {
                EXPECT_EQ(others[i], filled[i]);
            }
        }
    }
}

TEST(ModuleRecord, CutsByUnitCountEvenInsideAPair) {
    CData_Base_ModuleBase record;
    record.Init();
    // 126 single units plus a two-unit pair make 128, one more than the name keeps. The cut falls
    // between the halves, so the first half stays as the last unit, at index 126.
    const std::u16string text = std::u16string(126, u'x') + u"😀";  // the pair at units 126, 127
    record.SetModule_Name(text.c_str());
    const std::u16string kept = record.GetModule_Name();
    ASSERT_EQ(kept.size(), 127u);
    EXPECT_EQ(kept.back(), text[126]);
}

// The record is filled first, because on an empty one a kept value and a cleared value would look
// the same.
TEST(ModuleRecord, NullSettersKeepTheOldValue) {
    CData_Base_ModuleBase record;
    record.Init();
    FillModule(record);
    record.SetAppPath(nullptr);
    record.SetModule_Version(nullptr);
    record.SetModule_Author(nullptr);
    record.SetModule_Name(nullptr);
    EXPECT_EQ(std::u16string(record.GetAppPath()), u"/opt/app/");
    EXPECT_EQ(std::u16string(record.GetModule_Version()), u"1.2.3");
    EXPECT_EQ(std::u16string(record.GetModule_Author()), u"作者");
    EXPECT_EQ(std::u16string(record.GetModule_Name()), u"Quillmoth");
}

TEST(ModuleRecord, GettersShowLaterChanges) {
    CData_Base_ModuleBase record;
    record.Init();
    // The pointer is taken once, before either change. It leads into the record itself, so it
    // shows each later text, and it must not be used after the record is gone.
    const char16_t* name = record.GetModule_Name();
    record.SetModule_Name(u"first");
    EXPECT_EQ(std::u16string(name), u"first");
    record.SetModule_Name(u"second");
    EXPECT_EQ(std::u16string(name), u"second");
}

TEST(ModuleRecord, CopiesCarryEveryArray) {
    CData_Base_ModuleBase source;
    source.Init();
    FillModule(source);
    source.SetID(u"m");
    source.SetUpdateTime(4);
    // Assignment and copy construction are separate paths, so the loop below puts both results
    // through the same checks.
    CData_Base_ModuleBase assigned;
    assigned.Init();
    assigned = source;
    const CData_Base_ModuleBase constructed(source);
    const CData_Base_ModuleBase* copies[] = {&assigned, &constructed};
    for (const CData_Base_ModuleBase* copy : copies) {
        EXPECT_EQ(std::u16string(copy->GetAppPath()), u"/opt/app/");
        EXPECT_EQ(std::u16string(copy->GetModule_Version()), u"1.2.3");
        EXPECT_EQ(std::u16string(copy->GetModule_Author()), u"作者");
        EXPECT_EQ(std::u16string(copy->GetModule_Name()), u"Quillmoth");
        EXPECT_EQ(copy->GetID(), u"m");
        EXPECT_EQ(copy->GetUpdateTime(), 4u);
        // The copy owns its arrays.
        EXPECT_NE(copy->GetModule_Name(), source.GetModule_Name());
    }
}

}  // namespace
