#include "Home/FirstTabBarViewController.hpp"
