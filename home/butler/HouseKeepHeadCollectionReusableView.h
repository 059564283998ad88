#pragma once

#include "home/FirstHeaderView.h"

#include <memory>
#include <string>
#include <vector>

// The picture header of the butler hub: the project's pictures in a carousel that turns every 4 seconds,
// "HouseKeepSildeDefaultImg" while it has none. Whoever loads it says whether the pictures cycle.
class HouseKeepHeadCollectionReusableView : public FirstHeaderView {
public:
    static constexpr const char* kDefaultImg = "HouseKeepSildeDefaultImg";

    // As loaded from its layout: cycling, with the placeholder.
    static std::shared_ptr<HouseKeepHeadCollectionReusableView> make();

    const char* className() const override { return "HouseKeepHeadCollectionReusableView"; }

    // Shows the pictures of these paths, cancelling the downloads of an earlier load still running.
    void loadHeaderCell(const std::vector<std::string>& paths, bool continuous);
    // The paths of the last load.
    const std::vector<std::string>& data() const { return m_data; }

private:
    HouseKeepHeadCollectionReusableView() = default;
    void setContinuous(bool continuous, size_t pictures);

    std::vector<std::string> m_data;
};
