#pragma once

#include <optional>
#include <string>

class BaseViewController;

// What both project pickers do with a choice: store it where the rest of the app reads it, tell the
// server, and leave the picker for the main interface.
class ProjectChoice {
public:
    ProjectChoice() = delete;

    // Writes "projectId", "projectName" and "qrCode" to the user defaults (an absent value removes its
    // key) and synchronises. When the file cannot be written the earlier choice is put back, so no page shows
    // a choice the next start would not have, the resident is told in a toast, and the answer is false.
    static bool store(const std::optional<std::string>& projectId, const std::optional<std::string>& projectName,
        const std::optional<std::string>& qrCode);

    // "serviceTypeList" with the project and the signed-in user (the sign-in record's id), only while
    // somebody is signed in; its reply and its failure are ignored.
    static void syncProjectInfoToServer(BaseViewController& road, const std::string& projectId);

    // Ends the picker: a root picker makes a new tab shell the root of the app delegate's window (else the
    // key window's), a pushed one pops.
    static void leave(BaseViewController& picker, bool isRootVC);

    // The new tab shell as the window's root. A picker presented over the sign-in page goes with that
    // presentation, so nothing covers the shell. When the live user list is still empty (start-up fills it
    // only on its road into the tab shell) the stored user joins it, so the shell's tabs see who is signed in.
    static void showTabShell();

    // After a sign-in with a project already chosen: the web user agent is registered again for the new
    // resident, then the tab shell becomes the window's root (never a presentation over the sign-in page,
    // which would leave push messages with no shell to open in).
    static void showTabShellAfterSignIn();
};
