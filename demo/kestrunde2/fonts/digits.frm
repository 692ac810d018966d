; The digit strips of fonts\digits.pcx: each sprite is one digit wide; the digits 0 to 9
; stand side by side from its left edge.
[Sprite 1]
name = digits1
rectsx = 0, 0, 12, 16

[Sprite 2]
name = digitsRed
rectsx = 0, 16, 12, 16

[Sprite 3]
name = weapondigits
rectsx = 0, 32, 7, 9
