/*
 * Declares the ticket row of the share page, with its reuse identifier, fixed height, the ticket
 * and index it shows, and its checked state.
 */
#pragma once

#include "platform/ui/TableViewCell.h"

#include <cstdint>
#include <memory>
#include <string>

class ticketModel;

namespace ui {
class ImageView;
class Label;
}

// A ticket on the share page: a check box, "团购券n", the ticket number and "未使用" or "已使用".
class CouponShareCouponCell : public ui::TableViewCell {
public:
    static constexpr const char* ReuseIdentifier = "CouponShareCouponCell";
    // layoutSubviews also uses this as the label height; the page adds half a point to it for each
    // row.
    static constexpr double Height = 50;

    explicit CouponShareCouponCell(std::string reuseIdentifier = ReuseIdentifier);
    static std::shared_ptr<CouponShareCouponCell> make();

    const char* className() const override { return "CouponShareCouponCell"; }

    // Keeps the ticket and rewrites the number and the state; a null ticket shows an empty number
    // and "已使用".
    void setTicket(std::shared_ptr<ticketModel> ticket);
    // The index is displayed as given, so callers pass one-based values.
    void setTicketIndex(int64_t index);
    void setChecked(bool checked);
    bool isChecked() const { return m_checked; }

    std::shared_ptr<ui::Label> couponNameLabel() const { return m_couponNameLabel; }
    std::shared_ptr<ui::Label> couponNumberLabel() const { return m_couponNumberLabel; }
    std::shared_ptr<ui::Label> couponStateLabel() const { return m_couponStateLabel; }

    void layoutSubviews() override;

private:
    std::shared_ptr<ticketModel> m_ticket;
    int64_t m_ticketIndex { 0 };
    bool m_checked { false };
    std::shared_ptr<ui::ImageView> m_checkBoxImageView;
    std::shared_ptr<ui::Label> m_couponNameLabel;
    std::shared_ptr<ui::Label> m_couponNumberLabel;
    std::shared_ptr<ui::Label> m_couponStateLabel;
};
