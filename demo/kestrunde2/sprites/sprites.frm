; Sprites of sprites\sprites.bmp.
[Sprite 1]
name = message
rectsx = 0, 0, 48, 40
