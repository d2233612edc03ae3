#include "kit/registry.h"

#include <gtest/gtest.h>

#include "kit/sjis.h"
#include "support/temp_folder.h"

using namespace kit;
using testing_support::TempFolder;

TEST(Registry, DefaultsWhenMissingOrMalformed) {
    TempFolder dir;
    EXPECT_EQ(ReadRegistryInt("Software\\Fenwater", "TARN", "dbg_type", 7), 7);
    EXPECT_EQ(ReadRegistryText("Software\\Fenwater", "TARN", "FONT", "x"), "x");
    dir.write("config/tsuzuri/registry.ini", "[Software\\Fenwater\\TARN]\nCFG_SCR=abc\nFS_X=1280\n");
    ReloadRegistry();
    EXPECT_EQ(ReadRegistryInt("Software\\Fenwater", "TARN", "CFG_SCR", 0), 0);
    EXPECT_EQ(ReadRegistryInt("Software\\Fenwater", "TARN", "FS_X", 0), 1280);
}

TEST(Registry, ValuesSurviveTheFileSeparatelyPerSection) {
    TempFolder dir;
    std::string name = Sj("  名前; #1 ");
    ASSERT_TRUE(WriteRegistryText("Software\\Game", "SEC", "NAME1", name));
    ASSERT_TRUE(WriteRegistryInt("Software\\Game", "SEC", "CFG_SCR", -2));
    ASSERT_TRUE(WriteRegistryInt("Software\\Game", "OTHER", "CFG_SCR", 5));
    ReloadRegistry();
    EXPECT_EQ(ReadRegistryText("Software\\Game", "SEC", "NAME1", ""), name);
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "SEC", "CFG_SCR", 0), -2);
    EXPECT_EQ(ReadRegistryInt("Software\\Game", "OTHER", "CFG_SCR", 0), 5);
    EXPECT_NE(dir.read("config/tsuzuri/registry.ini").find("[Software\\Game\\SEC]"), std::string::npos);
}
