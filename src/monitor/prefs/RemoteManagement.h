#pragma once

#include <QString>

// The user's remote-management choice, kept for the maker's helper program
// outside the product. The state plist ("WebmanagementFilePath") maps a user
// name to "1" while the switch is on and has no entry while off; the helper
// reports back in the report plist ("WebmanagementFilePathTemp") with the
// user's "User_State": "2" an authentication problem, "3" or "4" it stopped
// for the user. The monitor only keeps and reports the choice: it neither
// starts nor stops a helper.
class RemoteManagement
{
public:
    enum class Entry
    {
        NoFile,  // the state plist does not exist
        Off,     // no entry for the user
        On,      // "1"
        Other    // any other value
    };

    // What the helper's report did to a request to run.
    struct Answer
    {
        bool launch = false;                // the switch may (stay) on
        bool authenticationFailed = false;  // tell the user to log in again
    };

    static Entry entryFor(const QString &userName);
    // Sets ("1") or removes the user's entry, keeping the others; false when
    // the plist could not be written.
    static bool writeWebManagementState(bool on, const QString &userName);
    // Applies the helper's report for the user: "3" or "4" turns the choice
    // off; "2" turns an "on" choice off and asks for a new login. Then the
    // launch request stands unless the report refused it.
    static Answer webManagementQuit(const QString &userName, bool launch);
};
