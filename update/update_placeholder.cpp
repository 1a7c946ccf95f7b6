// intentionally empty until the first screen lands
