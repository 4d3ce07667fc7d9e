// zq.exe under Windows: the whole-index build over the real drives (the test
// drives of the prefix) and the dump of what it saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/process_run_win32.h"
#include "tests/support/test_drive.h"
#include "tests/support/test_util.h"

namespace zq {
namespace {

// zq.exe of this build.
std::string ZqExe() { return test::HostProgramPath(ZQ_EXE_HOST_PATH); }

TEST(ZqExeTest, IndexesTheFixedDrivesAndDumpsThem) {
    test::TestDrive fixed(test::DriveKind::Fixed);
    test::TestDrive removable(test::DriveKind::Removable);
    fixed.MakeFile("Docs\\Annual Report.doc", 6);
    removable.MakeFile("stick.txt");
    test::ScratchDir dir;
    const std::string db = dir.File("db.dat");
    // Started from a drive path: Wine cannot start a program by its \\?\unix\ name.
    const std::string exe = dir.File("zq.exe");
    ASSERT_TRUE(CopyFileA(ZqExe().c_str(), exe.c_str(), FALSE)) << ZqExe();

    test::ProcessRun index = test::RunProgram(exe, "index --db \"" + db + "\"");
    ASSERT_EQ(index.exitCode, 0u) << index.out;
    EXPECT_NE(index.out.find(" files are in the index now."), std::string::npos) << index.out;
    EXPECT_TRUE(test::Exists(dir.File("db.debug")));

    test::ProcessRun dump = test::RunProgram(exe, "dump --db \"" + db + "\"");
    ASSERT_EQ(dump.exitCode, 0u) << dump.out;
    EXPECT_NE(dump.out.find("T:\tdrive\t-1\t0"), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("    Annual Report.doc\tfile\t6\t0"), std::string::npos);
    EXPECT_EQ(dump.out.find("stick.txt"), std::string::npos) << "removable drives are not built";

    // A name outside the ANSI code page: printed as UTF-8 to a file, taken
    // as a wide argument.
    const std::string report = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xF0\x9F\x8E\x89.txt";
    const std::string holiday = "\xD0\x9E\xD1\x82\xD0\xBF\xD1\x83\xD1\x81\xD0\xBA";
    fixed.MakeFile("Docs\\" + report, 3);
    ASSERT_EQ(test::RunProgram(exe, "index --db \"" + db + "\"").exitCode, 0u);
    dump = test::RunProgram(exe, "dump --db \"" + db + "\"");
    EXPECT_NE(dump.out.find("    " + report + "\tfile\t3\t0"), std::string::npos) << dump.out;
    const std::string path = "\"" + fixed.Root() + "Docs\\" + report + "\"";
    test::ProcessRun add = test::RunProgram(exe, "keywords --db \"" + db + "\" add " + path + " " + holiday);
    ASSERT_EQ(add.exitCode, 0u) << add.out;
    test::ProcessRun list = test::RunProgram(exe, "keywords --db \"" + db + "\" list " + path);
    EXPECT_EQ(list.out, holiday + "\r\n");  // a file in text mode

    test::ProcessRun bad = test::RunProgram(exe, "index --db x --drive C=c:\\");
    EXPECT_EQ(bad.exitCode, 2u) << "--drive is for POSIX only";
}

}  // namespace
}  // namespace zq
