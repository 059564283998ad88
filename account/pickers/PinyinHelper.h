#pragma once

#include <string>

// Latin letters for Chinese names, for the project picker's index letters and its search by letters.
// Chinese characters become their Mandarin syllables without tone marks (ICU's Han-Latin and
// Latin-ASCII transliterations); other letters are written in plain ASCII where they can be.
class PinyinHelper {
public:
    PinyinHelper() = delete;

    // The whole text in Latin letters, one syllable per Chinese character, separated by spaces:
    // "北京" gives "bei jing". The text is returned unchanged when the transliteration is unavailable.
    static std::string latinOf(const std::string& text);

    // A city's index letter: the first character of its Latin form, capitalised ("北京" gives "B",
    // "abc" gives "A"). "#" for a name with nothing to show.
    static std::string indexLetterOf(const std::string& name);

    // Search keys of a project name, in lower case: the syllables run together ("阳光花园" gives
    // "yangguanghuayuan") and the first letter of each ("yghy"). Latin letters and digits of the name
    // are kept, one character counting as one syllable; punctuation and spaces are left out.
    static std::string pinyinOf(const std::string& name);
    static std::string shortNameOf(const std::string& name);

    // ICU is loaded by the first of the calls above and kept until this: a caller that has read its list of
    // names lets it go. The next call loads it again.
    static void release();
    static bool isLoaded();
};
