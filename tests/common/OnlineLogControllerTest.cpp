/*
 * Tests OnlineLogController, reached only through SharedOnlineLogController. One test checks that
 * its setters keep values apart from the caller's strings. The other builds a temporary folder
 * under userSessionUploadPath and drives OperationState: 0 leaves the files in place, 1 removes
 * the folder, a second 1 finds nothing to do, and a folder outside the upload path survives.
 */
#include "common/logging/OnlineLogController.h"

#include "common/files/TXSupportFileManager.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <unistd.h>

// The session notice board: one per program, values kept as copies, and the
// end of a session upload removing its temporary folder without a shell.

namespace {

using OnlineLogControllerTest = SandboxFixture;

TEST_F(OnlineLogControllerTest, OneBoardForTheProgramHoldingCopiesOfWhatItIsGiven)
{
    OnlineLogController &board = OnlineLogController::SharedOnlineLogController();
    // Two calls give the same address, so there is a single board.
    EXPECT_EQ(&board, &OnlineLogController::SharedOnlineLogController());

    QString status = "Success";
    board.setOperationStatus(status);
    // The caller's string changes after it was set; the board's value does not.
    status.append(" and more");
    QString start = "12/10/2026 08:00:00 PM";
    board.setOperationStartTime(start);
    // Changing the first character of the caller's start time leaves the board's value as it was.
    start[0] = u'0';
    EXPECT_EQ(board.operationStatus(), "Success");
    EXPECT_EQ(board.operationStartTime(), "12/10/2026 08:00:00 PM");

    board.SetSessionPath(OnlineLogController::userSessionUploadPath());
    board.SetOperationSessionFile(QString());
    // The upload path ends in "/SessionUpload/Int".
    EXPECT_TRUE(board.SessionPath().endsWith("/SessionUpload/Int")) << board.SessionPath().toStdString();
    // A null QString set here reads back null, not merely empty.
    EXPECT_TRUE(board.OperationSessionFile().isNull());
}

TEST_F(OnlineLogControllerTest, UploadDoneRemovesTheTemporaryFolderButNothingALinkPointsTo)
{
    TXSupportFileManager::txFileManager().setTarnixUserName("ann");
    OnlineLogController &board = OnlineLogController::SharedOnlineLogController();
    const QString uploads = OnlineLogController::userSessionUploadPath();
    // The folder name holds quotes, backslashes and shell substitution syntax; no "pwned" file may
    // appear afterwards, so the name was never run as a command.
    const QString temporary = uploads + "/TEMP \"$(touch pwned)`touch pwned`\\/";
    writeText(temporary + "log/session.xml", "<records/>");
    writeText(root() + "/elsewhere/keep.txt", "keep");
    // A link inside the folder pointing outside it; removing the folder must not remove what it
    // points to.
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/elsewhere").constData(),
                        QFile::encodeName(temporary + "outside").constData()),
              0);
    board.SetTempSessionFilelocation(temporary);

    board.OperationState(0);
    EXPECT_EQ(board.state(), 0);
    EXPECT_TRUE(QFile::exists(temporary + "log/session.xml")) << "a failed upload keeps its files";

    board.OperationState(1);
    EXPECT_EQ(board.state(), 1);
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_TRUE(QFile::exists(root() + "/elsewhere/keep.txt"));
    EXPECT_FALSE(QFile::exists(uploads + "/pwned"));
    EXPECT_FALSE(QFile::exists("pwned"));

    board.OperationState(1);  // already gone: nothing to do
    // The parent upload folder stays after a repeated removal.
    EXPECT_TRUE(QDir(uploads).exists());

    // A folder outside the user's own stays, whatever the board is told.
    board.SetTempSessionFilelocation(root() + "/elsewhere");
    board.OperationState(1);
    EXPECT_TRUE(QFile::exists(root() + "/elsewhere/keep.txt"));
}

}  // namespace
