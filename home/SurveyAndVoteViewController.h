#pragma once

#include "app/BaseViewController.h"

#include <string>

// The survey and vote web page. It keeps its title and address; the web page comes later.
class SurveyAndVoteViewController : public BaseViewController {
public:
    std::string className() const override { return "SurveyAndVoteViewController"; }

    void viewDidLoad() override;

    const std::string& navTitle() const { return m_navTitle; }
    void setNavTitle(const std::string& title) { m_navTitle = title; }
    const std::string& url() const { return m_url; }
    void setUrl(const std::string& url) { m_url = url; }

private:
    std::string m_navTitle;
    std::string m_url;
};
