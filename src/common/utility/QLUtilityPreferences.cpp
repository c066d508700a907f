/*
 * Reads two hidden-file preferences from the preference file, each false when unset.
 */
#include "common/utility/QLUtility.h"

#include "common/preferences/PreferenceFile.h"

bool QLUtility::ShowHiddenFilesKey() { return PreferenceFile::readOrEmpty().showHiddenFiles().value_or(false); }

bool QLUtility::EnableExcludeHiddenFiles()
{
    return PreferenceFile::readOrEmpty().enableExcludeHiddenFiles().value_or(false);
}
