/*
 * Numbers every ask from one counter, so an answer stays current only while its number is the
 * newest for its load and its estate is both the last one asked for and the one now chosen.
 */
#include "home/tab/EstateAnswers.h"

EstateAnswers::Ask EstateAnswers::ask(Load load, const std::string& estate, bool& changedEstate)
{
    changedEstate = m_estate != estate;
    if (changedEstate) {
        m_estate = estate;
        m_answered = {};
    }
    m_newest[index(load)] = ++m_asks;
    return Ask { load, estate, m_asks };
}

bool EstateAnswers::isCurrent(const Ask& ask, const std::string& chosenEstate) const
{
    return ask.number == m_newest[index(ask.load)] && m_estate == ask.estate && ask.estate == chosenEstate;
}

bool EstateAnswers::take(const Ask& ask, const std::string& chosenEstate)
{
    if (!isCurrent(ask, chosenEstate))
        return false;
    m_answered[index(ask.load)] = true;
    return true;
}
