#pragma once

class QuestionContentListCell;

// What a row of the answering page tells the page.
class QuestionContentListCellDelegate {
public:
    virtual ~QuestionContentListCellDelegate() = default;
    virtual void cellSelect(QuestionContentListCell& cell) = 0;
};
