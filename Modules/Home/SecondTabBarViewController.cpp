#include "Home/SecondTabBarViewController.hpp"
