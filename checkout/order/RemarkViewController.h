#pragma once

#include "app/BaseViewController.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Button;
}

// The remark page ("备注") of an order: a bordered box showing the remark it was given and a confirm button
// that hands the box's text back by block and pops the page. The back arrow hands nothing back. The prompt
// "请填写" that an order without a remark shows goes when the resident starts writing; confirmed unwritten, the
// prompt is handed back as it came.
class RemarkViewController : public BaseViewController, public ui::TextViewDelegate {
public:
    using WriteBlock = std::function<void(const std::string&)>;

    std::string className() const override { return "RemarkViewController"; }

    void viewDidLoad() override;

    const std::string& strRemark() const { return m_strRemark; }
    void setStrRemark(std::string remark) { m_strRemark = std::move(remark); }
    void setWriteRemarkBlock(WriteBlock block) { writeRemarkBlock = std::move(block); }
    WriteBlock writeRemarkBlock;

    void confirmBtnClickHandler();

    void textViewDidBeginEditing(ui::TextView&) override;

    std::shared_ptr<ui::TextView> remarkTextView() const { return m_remarkTextView; }
    std::shared_ptr<ui::Button> confirmBtn() const { return m_confirmBtn; }

private:
    std::string m_strRemark;
    std::shared_ptr<ui::TextView> m_remarkTextView;
    std::shared_ptr<ui::Button> m_confirmBtn;
};
