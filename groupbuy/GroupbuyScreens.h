#pragma once

// Registers the group-buy subsystem's screens that the account library opens: the group-buy detail page.
void registerGroupbuyScreens();
