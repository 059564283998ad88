#pragma once

#include "platform/ui/CollectionViewCell.h"

#include <memory>
#include <string>

class ServiceList;

namespace ui {
class ImageView;
class Label;
}

// A tile of the more-services grid: an icon over its caption. The kinds the app knows by id show the app's
// own pictures and names.
class ConvenienceServiceCollectionViewCell : public ui::CollectionViewCell {
public:
    static constexpr const char* Identifier = "ConvenienceServiceCollectionViewCell";

    ConvenienceServiceCollectionViewCell();

    const char* className() const override { return "ConvenienceServiceCollectionViewCell"; }

    void loadCellData(const ServiceList& service);
    void loadCellDataForMore();

    // The picture and caption of a kind the app knows, or empty texts.
    struct KnownKind {
        std::string picture;
        std::string caption;
    };
    static KnownKind knownKind(const std::string& serviceId);

    std::shared_ptr<ui::ImageView> icon() const { return m_icon; }
    std::shared_ptr<ui::Label> title() const { return m_title; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_icon;
    std::shared_ptr<ui::Label> m_title;
};
