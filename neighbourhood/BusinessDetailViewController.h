#pragma once

#include "app/BaseViewController.h"
#include "app/SurroundBusinessModel.h"

// A nearby business's detail page. It keeps the business to show; its detail, map and evaluations come later.
class BusinessDetailViewController : public BaseViewController {
public:
    std::string className() const override { return "BusinessDetailViewController"; }

    void viewDidLoad() override;

    const SurroundBusinessModel& businessModel() const { return m_businessModel; }
    void setBusinessModel(const SurroundBusinessModel& model) { m_businessModel = model; }

private:
    SurroundBusinessModel m_businessModel;
};
