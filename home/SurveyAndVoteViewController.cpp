/*
 * Titles the survey and vote page with its navigation title, which must be set before the view
 * loads.
 */
#include "home/SurveyAndVoteViewController.h"

void SurveyAndVoteViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(m_navTitle);
}
