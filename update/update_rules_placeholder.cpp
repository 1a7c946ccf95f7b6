// intentionally empty until the first rule lands
