-- a brighter opening scene
local gate = world.find("north gate")
gate:open()
world.set_light(0.8)
player:say("The road to Dolmrath lies open, and the sun is up.")
