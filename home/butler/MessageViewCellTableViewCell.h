/*
 * Declares the reusable notice card for the notice list. The list registers it under kIdentifier,
 * which make uses by default, and dequeues it per row; setMessageModelData fills it and
 * layoutSubviews places its subviews. Most subviews are held strongly, but viewBg and the two news
 * images are held weakly, so their getters return null once no other owner keeps them. The height
 * fields start at fixed defaults, the description background at kDescBgHeight.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>

class MessageModel;

namespace ui {
class ImageView;
class Label;
}

// A notice card of the notice list: the sender's picture, an unread mark, the title without its type prefix,
// the time, the short text and an optional picture; text notices end in a "查看详情" line.
class MessageViewCellTableViewCell : public ui::TableViewCell {
public:
    // The fixed card height; the notice list returns it for every row.
    static constexpr double kRowHeight { 201 };
    // The short text's background in the card's layout.
    static constexpr double kDescBgHeight { 30 };
    // The identifier the list registers and dequeues with; make defaults to it, so a cell made
    // without an argument matches that registration.
    static inline const std::string kIdentifier { "MessageViewCellTableViewCell" };

    explicit MessageViewCellTableViewCell(std::string reuseIdentifier);
    static std::shared_ptr<MessageViewCellTableViewCell> make(const std::string& reuseIdentifier = kIdentifier);

    const char* className() const override { return "MessageViewCellTableViewCell"; }

    void setMessageModelData(const MessageModel& notice);

    std::shared_ptr<ui::View> bg() const { return m_bg; }
    std::shared_ptr<ui::View> viewBg() const { return m_viewBg.lock(); }
    std::shared_ptr<ui::Label> title() const { return m_title; }
    std::shared_ptr<ui::Label> context() const { return m_context; }
    std::shared_ptr<ui::Label> time() const { return m_time; }
    std::shared_ptr<ui::ImageView> img() const { return m_img; }
    std::shared_ptr<ui::View> checkView() const { return m_checkView; }
    std::shared_ptr<ui::ImageView> newsTypeImageView() const { return m_newsTypeImageView.lock(); }
    std::shared_ptr<ui::ImageView> newsReadImageView() const { return m_newsReadImageView.lock(); }
    double titleHeight() const { return m_titleHeight; }
    double descHeight() const { return m_descHeight; }
    double descBgViewHeight() const { return m_descBgViewHeight; }

    void layoutSubviews() override;

private:
    void awakeFromNib();

    std::shared_ptr<ui::View> m_bg;
    // Held weakly: viewBg() yields null once nothing else owns this view.
    std::weak_ptr<ui::View> m_viewBg;
    std::shared_ptr<ui::Label> m_title;
    std::shared_ptr<ui::Label> m_context;
    std::shared_ptr<ui::Label> m_time;
    std::shared_ptr<ui::ImageView> m_img;
    std::shared_ptr<ui::View> m_checkView;
    std::shared_ptr<ui::View> m_checkRule;
    std::shared_ptr<ui::Label> m_chevron;
    std::weak_ptr<ui::ImageView> m_newsTypeImageView;
    std::weak_ptr<ui::ImageView> m_newsReadImageView;
    // Starting values read back through titleHeight() and descHeight().
    double m_titleHeight { 35 };
    double m_descHeight { 20 };
    double m_descBgViewHeight { kDescBgHeight };
};
