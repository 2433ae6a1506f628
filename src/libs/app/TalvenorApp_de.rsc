LANGUAGE de
; TalvenorApp_de.rsc: the German texts of TalvenorApp.rsc. Texts not given
; here stay those of TalvenorApp.rsc.

STRINGTABLE #101
STRINGITEM #1 :Laden
STRINGITEM #2 :Sichern
STRINGITEM #3 :Ausführen
STRINGITEM #4 :OK
STRINGITEM #5 :Das Zusatzmodul fehlt|Das verlangte Zusatzmodul ist nicht installiert.
STRINGITEM #6 :Die Datei kann nicht gelesen werden|Keiner der installierten Filter kann eine Datei dieser Art lesen.
STRINGITEM #7 :Die Datei kann nicht gesichert werden|Der verlangte Filter kann nicht in dieser Form sichern.
STRINGITEM #8 :Kein Zusatzmodul kann das|Keines der installierten Zusatzmodule kann dies sichern oder ausführen.
STRINGITEM #9 :Der Effekt kann nicht angewandt werden|Der verlangte Effekt kann hier nicht arbeiten.
STRINGITEM #12 :Die Hilfe hierzu zeigen
STRINGITEM #16 :Über %s...
STRINGITEM #17 :Unbenannt
STRINGITEM #19 :Alle Dateien
STRINGITEM #20 :Öffnen
STRINGITEM #21 :Sichern unter
STRINGITEM #22 :Ordner wählen

STRINGTABLE #110
STRINGITEM #1 :en_US,Englisch (amerikanisch)
STRINGITEM #2 :en_GB,Englisch (britisch)
STRINGITEM #3 :de,Deutsch
STRINGITEM #4 :fr,Französisch
STRINGITEM #5 :es,Spanisch
STRINGITEM #6 :it,Italienisch
STRINGITEM #7 :nl,Niederländisch
STRINGITEM #8 :da,Dänisch
STRINGITEM #9 :sv,Schwedisch
STRINGITEM #10 :no,Norwegisch
STRINGITEM #11 :fi,Finnisch
STRINGITEM #12 :pl,Polnisch
STRINGITEM #13 :cs,Tschechisch
STRINGITEM #14 :sk,Slowakisch
STRINGITEM #15 :sl,Slowenisch
STRINGITEM #16 :sr,Serbisch
STRINGITEM #17 :hu,Ungarisch
STRINGITEM #18 :el,Griechisch
STRINGITEM #19 :pt,Portugiesisch
STRINGITEM #20 :eo,Esperanto

STRING R#100 :Fortschritt
	STRING HINT :Zeigt, wie weit eine lange Aufgabe gekommen ist.
	STRING A#102 :Anhalten
		STRING HINT :Hält die Aufgabe an.

STRING R#101 :Zusatzmodul wählen
	STRING HINT :Wählt das Zusatzmodul, das die Arbeit tut, und seine Einstellungen.
	STRING A#10 :Zusatzmodule
	STRING A#2 :Abbrechen
	STRING A#1 :OK

STRING R#103 :Bildschirmauflösung
	STRING HINT :Sagt dem Programm, wie viele Punkte je Zoll der Bildschirm zeigt.
	STRING A#20 STRING :Die Auflösung des Bildschirms in Punkten je Zoll:
	STRING A#10 :Waagrecht
	STRING A#11 :Senkrecht
	STRING A#2 :Abbrechen
	STRING A#3 :Verwenden und behalten
	STRING A#1 :Verwenden
