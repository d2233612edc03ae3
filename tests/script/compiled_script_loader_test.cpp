/*
 * Checks LoadCompiledScript, which finds a compiled script by name among the archives indexed by
 * LoadArchiveIndexes and copies it into a script slot. Each test writes archives into a
 * DataFolder, indexes them and then loads. Names match regardless of case, and a later archive's
 * member replaces an earlier one of the same name. Only a load into slot 0 sets the script line
 * base. A load returns 0 on success; the failures tested return 1 and leave the slot and the line
 * base as they were.
 */
#include "script/compiled_script_loader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/script_variables.h"
#include "data/data_archive.h"
#include "script/compiled_script.h"
#include "script/script_slot.h"
#include "support/data_folder.h"

using namespace tsuzuri;
using archive_testing::DataFolder;
using writers::DataArchiveMember;
using writers::DataArchiveWriteKind;

namespace {

// A small compiled script: one record, two strings, two labels.
std::vector<std::uint8_t> SampleScript(const std::string& text, std::int16_t lines = 5) {
    // The 6-byte record plus the end byte make 7 bytes of code, so the END label at offset 6
    // points at the end byte.
    CompiledScript script;
    AppendScriptRecord(script.code, 1, 0x10, std::vector<std::uint8_t>{0, 0});
    script.code.push_back(kCodeEndByte);
    script.strings = {text, "\x83\x41\x83\x43"};
    script.labelNames = {"START", "END"};
    script.labelOffsets = {0, 6};
    script.sourceLineCount = lines;
    return WriteCompiledScript(script);
}

// Replaces the slot with a default slot, so that a later comparison proves the load filled it.
void ClearSlot(int slot) { GetScriptSlot(slot) = ScriptSlot{}; }

}  // namespace

TEST(LoadCompiledScript, ScrambledAndPlainArchivesGiveIdenticalSlots) {
    const auto bytes = SampleScript("hello");
    ScriptSlot loaded[2];
    const DataArchiveWriteKind kinds[2] = {DataArchiveWriteKind::ScriptPlain, DataArchiveWriteKind::ScriptScrambled};
    for (int i = 0; i < 2; ++i) {
        DataFolder data;
        // OTHER comes first with 7 source lines, so AssignScriptLineBases gives Main the base 7.
        std::vector<DataArchiveMember> members = {{"OTHER", SampleScript("x", 7)}, {"Main", bytes}};
        writers::AssignScriptLineBases(members);
        data.writeArchive("tn_scr.trn", kinds[i], members);
        ASSERT_EQ(LoadArchiveIndexes(), 0);
        // The index records which of the two write kinds each archive used.
        EXPECT_EQ(ScriptArchives[0].scrambled, i);
        ClearSlot(0);
        ASSERT_EQ(LoadCompiledScript("main", 0), 0);
        loaded[i] = GetScriptSlot(0);
        EXPECT_EQ(GetScriptVariables().scriptLineBase, 7);  // the first member's line count
    }
    for (const ScriptSlot& slot : loaded) {
        EXPECT_EQ(slot.codeSize, 7);
        EXPECT_EQ(slot.stringPool, (std::vector<std::string>{"hello", "\x83\x41\x83\x43"}));
        EXPECT_EQ(slot.labelNames, (std::vector<std::string>{"START", "END"}));
        EXPECT_EQ(slot.labelOffsets[1], 6);
    }
    // Descrambling must give the same code bytes as the plain archive.
    EXPECT_EQ(loaded[0].code, loaded[1].code);
}

TEST(LoadCompiledScript, LaterArchiveWinsAndOnlySlotZeroSetsTheLineBase) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {{"SCENE", SampleScript("first"), 0}});
    data.writeArchive("tn_scr3.trn", DataArchiveWriteKind::ScriptScrambled,
                      {{"X", SampleScript("x"), 0}, {"scene", SampleScript("third"), 40}});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    // A marker value to show that a load into slot 1 does not touch the line base.
    GetScriptVariables().scriptLineBase = 11;
    ASSERT_EQ(LoadCompiledScript("Scene", 1), 0);
    // The member "scene" of tn_scr3 replaces the member "SCENE" of tn_scr.
    EXPECT_EQ(GetScriptSlot(1).stringPool[0], "third");
    EXPECT_EQ(GetScriptVariables().scriptLineBase, 11);
    ASSERT_EQ(LoadCompiledScript("SCENE", 0), 0);
    EXPECT_EQ(GetScriptVariables().scriptLineBase, 40);
}

TEST(LoadCompiledScript, AppendArchivesTakeOnlyCompiledScriptMembers) {
    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptPlain, {{"S", SampleScript("archive"), 3}});
    data.writeArchive("tn_apnd2.trn", DataArchiveWriteKind::Append,
                      {{"S", SampleScript("script"), 90, kAppendCompiledScript}});
    // This member has the same name but is an image, so it must not be taken even though its
    // archive is indexed later.
    data.writeArchive("tn_apnd5.trn", DataArchiveWriteKind::Append,
                      {{"S", SampleScript("picture"), 0, kAppendCompressedImage}});
    ASSERT_EQ(LoadArchiveIndexes(ArchiveLoadOptions{.loadAppendArchives = true}), 0);
    ASSERT_EQ(LoadCompiledScript("s", 0), 0);
    EXPECT_EQ(GetScriptSlot(0).stringPool[0], "script");
    EXPECT_EQ(GetScriptVariables().scriptLineBase, 90);
    // Switched off, as this configuration runs, the script archive serves.
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    ASSERT_EQ(LoadCompiledScript("s", 0), 0);
    EXPECT_EQ(GetScriptSlot(0).stringPool[0], "archive");
}

// A missing name, a damaged member and an archive that vanished after
// indexing all give 1 and leave the slot and the line base as they were.
TEST(LoadCompiledScript, FailuresLeaveTheSlotUnchanged) {
    auto tooManyLabels = SampleScript("x");
    // The label count sits at offset 10 and the code size at offset 4 of the header.
    tooManyLabels[10] = 0x01, tooManyLabels[11] = 0x01;  // 257 labels
    auto codeTooLarge = SampleScript("x");
    codeTooLarge[4] = 0x61, codeTooLarge[5] = 0xEA;  // 60001 bytes of code
    auto cutShort = SampleScript("x");
    // The 16-byte header plus 4 of the 7 code bytes.
    cutShort.resize(20);

    DataFolder data;
    data.writeArchive("tn_scr.trn", DataArchiveWriteKind::ScriptScrambled,
                      {{"GOOD", SampleScript("good"), 5},
                       {"LABELS", tooManyLabels, 9},
                       {"CODE", codeTooLarge, 9},
                       {"SHORT", cutShort, 9}});
    data.writeArchive("tn_scr2.trn", DataArchiveWriteKind::ScriptPlain, {{"GONE", SampleScript("gone"), 9}});
    ASSERT_EQ(LoadArchiveIndexes(), 0);
    ASSERT_EQ(LoadCompiledScript("GOOD", 0), 0);
    // The archive is removed after indexing, so GONE is still indexed but can no longer be read.
    std::filesystem::remove(data.dir().file("tn_scr2.trn"));
    const ScriptSlot before = GetScriptSlot(0);
    for (const char* name : {"NOWHERE", "LABELS", "CODE", "SHORT", "GONE"}) {
        EXPECT_EQ(LoadCompiledScript(name, 0), 1) << name;
        EXPECT_EQ(GetScriptSlot(0).stringPool, before.stringPool) << name;
        EXPECT_EQ(GetScriptSlot(0).code, before.code) << name;
        EXPECT_EQ(GetScriptVariables().scriptLineBase, 5) << name;
    }
}
