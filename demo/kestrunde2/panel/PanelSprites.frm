; Sprites of panel\PanelSprites.bmp.
[Sprite 1]
name = heart_full
rectsx = 0, 0, 24, 24

[Sprite 2]
name = select_weapon
rectsx = 24, 0, 50, 50
