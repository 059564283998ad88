#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Ties the answers of the home page's loads to the estate that asked for them. Each load asks for the chosen
// estate and is answered later, in any order, perhaps after another estate was chosen or the load was asked
// again: an answer is the page's only while it answers the newest ask of its load, for the estate the page now
// asks for and the one still chosen. The first ask for another estate tells the page to drop what it holds of
// the one before, so that no answer of an estate chosen before shows under the new one's name.
class EstateAnswers {
public:
    enum class Load : size_t { Banners, FlashSale, Sellers, Notices };
    static constexpr size_t kLoads { 4 };

    struct Ask {
        Load load { Load::Banners };
        std::string estate;
        uint64_t number { 0 };
    };

    // A new ask of a load for an estate; any earlier ask of that load is out of date from now on. Sets
    // changedEstate when the page asked for another estate before: its answers are then the page's to drop.
    Ask ask(Load load, const std::string& estate, bool& changedEstate);
    // Whether the answer of an ask is the page's: the newest ask of its load, of the estate asked for last, and
    // that estate is the one chosen now.
    bool isCurrent(const Ask& ask, const std::string& chosenEstate) const;
    // Takes the answer of an ask when it is current (above), and notes that the load's estate answered.
    bool take(const Ask& ask, const std::string& chosenEstate);
    // Whether the load has answered for the estate asked for last.
    bool answered(Load load) const { return m_answered[index(load)]; }
    // The estate the page asked for last; none before its first ask.
    const std::optional<std::string>& estate() const { return m_estate; }

private:
    static size_t index(Load load) { return static_cast<size_t>(load); }

    std::optional<std::string> m_estate;
    std::array<uint64_t, kLoads> m_newest {};
    std::array<bool, kLoads> m_answered {};
    uint64_t m_asks { 0 };
};
